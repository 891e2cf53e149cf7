"""One short exercise under valgrind's memcheck: nothing definitely lost in our own code."""

import glob
import os
import re
import unittest

import desktop as d
from e2ecase import linux_only

HERE = os.path.dirname(os.path.abspath(__file__))
ALLOCATORS = re.compile(r"\b(malloc|calloc|realloc|memalign|posix_memalign|operator new|"
                        r"operator new\[\])\b")


def our_source_files():
    root = os.path.dirname(os.path.dirname(HERE))
    names = set()
    for folder in ("exercise", "sound", "windows"):
        for path in glob.glob(os.path.join(root, folder, "**", "*.[ch]*"), recursive=True):
            if "/tests/" not in path:
                names.add(os.path.basename(path))
    return names


def definite_leaks(log):
    """Each 'definitely lost' record of a memcheck log as its list of frames."""
    records = []
    lines = log.splitlines()
    for i, line in enumerate(lines):
        if "are definitely lost in loss record" in line:
            frames = []
            for follow in lines[i + 1:]:
                body = re.sub(r"^==\d+==\s?", "", follow)
                if not re.match(r"\s+(at|by) ", body):
                    break
                frames.append(body.strip())
            records.append((line, frames))
    return records


def allocated_by_us(frames, ours):
    """Whether the first frame past the allocator lies in one of our files."""
    for frame in frames:
        if ALLOCATORS.search(frame.split("(")[0]) or "vg_replace_malloc" in frame:
            continue
        m = re.search(r"\(([^():]+):\d+\)$", frame)
        return bool(m and m.group(1) in ours)
    return False


@unittest.skipIf(os.environ.get("TECLANDIA_SANITIZED") == "1",
                 "valgrind cannot run a program built with AddressSanitizer")
@linux_only("memcheck follows a Linux program's allocations, not a Windows program's under Wine")
class MemcheckTest(unittest.TestCase):
    def test_short_exercise_leaks_nothing_of_ours(self):
        log_path = os.path.join(os.environ.get("TECLANDIA_SESSION", "/tmp"),
                                "memcheck.%d.log" % os.getpid())
        program = d.Program(prefix=[
            "valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
            "--num-callers=40", "--log-file=" + log_path])
        self.addCleanup(program.stop)
        program.start(timeout=180)
        program.ready(timeout=120)
        a = program.a11y
        d.focus_window(program.wid)
        d.type_text("abc", delay=150)
        d.wait_until(lambda: a.field(1).text == "abc", 60, 0.5, "keys under valgrind")
        d.click(program.wid, *d.COMBO_TEXT_AT)
        d.wait_until(lambda: a.focused_name() == ("combo box", "Aulas"), 60, 0.5,
                     "the selector's focus")
        d.key("Down")
        d.wait_until(lambda: a.model_line() == d.LESSONS[1][0], 60, 0.5, "lesson 1")
        line = d.LESSONS[1][0]
        d.type_text(line, delay=100)
        d.wait_until(lambda: a.focused_name() == ("text", "Linha 2"), 120, 0.5, "line 1 locked")
        d.click(program.wid, *d.INFO_AT)
        d.wait_until(lambda: a.window(d.INFO_TITLE), 60, 0.5, "the information window")
        # Its close button takes the focus, and with it the key "c".
        d.wait_until(lambda: a.focused_name() == ("push button", "Close"), 60, 0.5,
                     "the focus on the close button")
        d.key("c")
        d.wait_until(lambda: a.window(d.INFO_TITLE) is None, 60, 0.5, "the window closed")
        d.wait_until(lambda: a.focused_name() == ("push button", "Informações"), 60, 0.5,
                     "the focus back on Informações")
        d.click(program.wid, *d.SAIR_AT)
        self.assertEqual(program.wait(180), 0)
        with open(log_path, encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertIn("ERROR SUMMARY", log, "memcheck did not finish its report")
        ours = our_source_files()
        self.assertIn("teclandiaU.cpp", ours)
        records = definite_leaks(log)
        for head, frames in records:
            self.assertTrue(frames, "no stack read for: " + head)
        leaks = [(head, frames) for head, frames in records if allocated_by_us(frames, ours)]
        summary = re.search(r"definitely lost: [\d,]+ bytes in [\d,]+ blocks", log)
        print("\n[figures] memcheck: %s; records of ours: %d"
              % (summary.group(0) if summary else "no leaks", len(leaks)))
        self.assertEqual(leaks, [], "\n\n".join(h + "\n" + "\n".join(f) for h, f in leaks))


if __name__ == "__main__":
    unittest.main()
