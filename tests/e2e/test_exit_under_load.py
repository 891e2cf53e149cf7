"""The way out with every core of the machine busy: "Sair" clicked again and again, right after a
key or two, so that the sound thread is busy with a click or with opening its stream. The program
ends by itself with status 0 every time. The seconds from the click to the process gone are
printed; only a hang fails on time. The load is stress-ng's, started here and stopped by its
process group, made for it alone."""

import os
import signal
import subprocess
import sys
import time
import unittest

import desktop as d
from e2ecase import ProgramCase


class LoadedExitTest(ProgramCase):
    record = False
    runs = 10
    limit = 10.0

    def setUp(self):
        self.load = subprocess.Popen(["stress-ng", "--cpu", "0", "--timeout", "180s", "--quiet"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.addCleanup(self.stop_load)
        super().setUp()

    def stop_load(self):
        if self.load.poll() is None:
            os.killpg(self.load.pid, signal.SIGTERM)
        self.load.wait(30)

    def test_sair_under_load_always_ends_the_program_with_zero(self):
        took = []
        for run in range(self.runs):
            with self.subTest(run=run):
                if run:
                    self.restart()
                d.key(*["a", "b"][:run % 3])
                asked = time.monotonic()
                d.click(self.wid, *d.SAIR_AT)
                try:
                    code = self.program.wait(self.limit)
                except subprocess.TimeoutExpired:
                    self.fail("still running %.0f s after Sair was clicked" % self.limit)
                took.append(time.monotonic() - asked)
                self.assertEqual(code, 0, "ended by a signal or with an error")
                self.assert_no_stderr()
        sys.stderr.write("\n[figures] Sair to the process gone, every core busy: %s s\n"
                         % " ".join("%.2f" % t for t in took))


if __name__ == "__main__":
    unittest.main()
