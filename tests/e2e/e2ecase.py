"""A test case with a fresh program and a recorder of the sink for every test."""

import time
import unittest

import desktop as d


# Qt 6.8's line, on Wayland itself, once the test's keys have come from a second virtual keyboard
# (each wtype run makes one): sway 1.10 then sends the program a keymap of the format "no keymap"
# (0), a valid event Qt warns about. It is the test's keyboards', not the program's.
WTYPE_KEYMAP_NOTICE = "qt.qpa.wayland: unknown keymap format: 0\n"


def linux_only(reason):
    """Skips a scenario on the Windows program, saying why it cannot apply there."""
    return unittest.skipIf(d.windows_program(), "Linux program only: " + reason)


class ProgramCase(unittest.TestCase):
    lang = "pt_BR.UTF-8"
    env = None
    record = True

    def setUp(self):
        self.rec = d.Recorder().start() if self.record else None
        self.program = d.Program(lang=self.lang, env=self.env).start()
        self.addCleanup(self._finish)
        self._attach(self.program.ready())

    def _attach(self, program):
        """Makes a ready program the one the test drives, with its window focused."""
        self.program = program
        self.a = program.view
        self.wid = program.wid
        d.focus_window(self.wid)

    def restart(self, **kw):
        """Stops the program and drives a new one (Program's keywords, in the test's language).
        The cleanup stops whichever program is current at the end."""
        self.program.stop()
        self.program = d.Program(lang=self.lang, **kw).start()
        self._attach(self.program.ready())

    def _finish(self):
        self.program.stop()
        if self.rec is not None:
            self.rec.stop()

    # --- actions ---

    def pick_lesson_by_mouse(self, number):
        """Opens the selector's list with the mouse and clicks the lesson's entry."""
        d.click(self.wid, 68, 34)
        d.wait_until(self.a.lesson_list_extents, 5, message="the open lesson list")
        # Scroll the list with the wheel until the entry is in view.
        for _ in range(20):
            entry = self.a.lesson_entry_extents(number)
            if entry is not None:
                break
            lx, ly, _, _ = self.a.lesson_list_extents()
            wheel = 4 if self.a.lesson_entry_above(number) else 5
            d.xdotool("mousemove", lx + 5, ly + 5, "click", wheel)
        else:
            raise AssertionError("entry %d is not on show in the list" % number)
        x, y, w, h = entry
        d.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        self.wait_lesson(number)

    def pick_lesson_by_keyboard(self, number):
        """From a fresh start (no entry chosen, focus in field 1): Tab to the selector, open its
        list with Alt+Down (the first entry is highlighted), walk down to the entry and take it
        with Enter. On XWayland under sway, Alt+Down closes the list again at once, taking the
        first entry (Qt's list closes on a second Alt+Down, so the key must have come twice), and
        F4, the other key that opens it, is used there."""
        d.key("Tab", "Tab", "Tab")
        self.a.wait_focus("combo box", "Aulas")
        if d.windows_program():
            # The Windows selector reports each entry an arrow key moves to as a change, even in
            # its open list: every Down starts that lesson and sends the focus to field 1, and
            # Tab brings it back to the selector for the next step.
            for entry in range(1, number):
                d.key("Down")
                self.a.wait_focus("text", "Linha 1")
                d.key("Tab", "Tab", "Tab")
                self.a.wait_focus("combo box", str(entry))
            d.key("Down")
            self.wait_lesson(number)
            return
        d.key("F4" if d.wayland_session() and not d.native_wayland() else "alt+Down")
        d.key(*(["Down"] * (number - 1)), delay=20)
        d.key("Return")
        self.wait_lesson(number)

    def wait_lesson(self, number):
        line, hint = d.LESSONS[number]
        # The line and the hint together: a reader may look in while the lesson is being shown.
        d.wait_until(lambda: (self.a.model_line(), self.a.status_message()) == (line, hint), 5,
                     message=lambda: "lesson %d's line and hint (now %r, %r)"
                     % (number, self.a.model_line(), self.a.status_message()))
        self.a.wait_focus("text", "Linha 1")

    def warm_up_sound(self):
        """Under Wine the sound device opens on the program's first sound request, which then
        takes up to a second, and requests made meanwhile are lost or come late: a scenario that
        counts clicks from its first keys has the device opened first, by a key and a Backspace
        in the focused empty field (which leave it empty, as it was). Nothing to do for the Linux
        program, which loads its sound library as it starts."""
        if not d.windows_program():
            return
        for _ in range(5):
            t = time.monotonic()
            d.key("x", "BackSpace")
            if self.wait_quiet(t, quiet=0.8):
                return
        raise AssertionError("no click was heard in five tries")

    def click_field(self, n):
        d.click(self.wid, *d.FIELD_AT[n])
        self.a.wait_focus("text", "Linha %d" % n)

    def wait_text(self, n, expected, timeout=10):
        field = self.a.field(n)
        d.wait_until(lambda: field.text == expected, timeout,
                     message=lambda: "field %d to hold %r (holds %r)" % (n, expected, field.text))

    def wait_result(self, timeout=5):
        """Waits for the result row to show; returns (elapsed text, rate text, shown)."""
        return d.wait_until(lambda: (result := self.a.result())[2] and result, timeout,
                            message="the result row")

    def settle(self, seconds=0.3):
        """Lets the program handle what was sent and the sink play what it was asked to."""
        time.sleep(seconds)

    def clicks_since(self, t):
        return self.rec.bursts(since=t)

    def wait_recorded(self, until, timeout=5):
        """Waits until the sink has been recorded up to the time until."""
        d.wait_until(lambda: self.rec.recorded_until() >= until, timeout, 0.02,
                     message=lambda: "the recording to reach %.2f s from now (it is at %.2f s)"
                     % (until - time.monotonic(), self.rec.recorded_until() - time.monotonic()))

    def wait_quiet(self, since, quiet=0.3, timeout=5):
        """Waits until the sink has been recorded for quiet seconds past the last sound since the
        time since (or past since itself): what was asked for before has been heard. Keys typed
        faster than a click lasts cut each other's clicks short into one sound, so this, not a
        count, tells that such typing has been heard. Returns the sounds since then."""
        def quiet_now():
            last = max([since] + [end for _, end, _ in self.clicks_since(since)])
            return self.rec.recorded_until() >= last + quiet
        d.wait_until(quiet_now, timeout, 0.02, message="%.1f s of quiet on the sink" % quiet)
        return self.clicks_since(since)

    def wait_clicks(self, since, count, timeout=5, quiet=0.3):
        """Waits until the sink has played count clicks since the time since, then until it has
        been quiet for quiet seconds, long enough for one click more to show. Returns every click
        since then: a test compares their number with count."""
        if count:
            d.wait_until(lambda: len(self.clicks_since(since)) >= count, timeout, 0.02,
                         message=lambda: "%d clicks (heard %d)"
                         % (count, len(self.clicks_since(since))))
        return self.wait_quiet(since, quiet, timeout)

    def wait_cue(self, since, cue, timeout=5):
        """Waits until the sink has played a sound since the time since as long as the cue file
        (a long cue's own quiet moments joined), and has been recorded a little past its end.
        Returns every sound since then, each with its quiet moments joined."""
        length = d.wav_seconds(cue)

        def heard():
            bursts = self.rec.bursts(since=since, gap=0.25)
            return any(end - start > length - 0.35 for start, end, _ in bursts) and bursts
        bursts = d.wait_until(heard, length + timeout, 0.05,
                              message=lambda: "the %s cue (heard %r)"
                              % (cue, self.rec.bursts(since=since, gap=0.25)))
        self.wait_recorded(bursts[-1][1] + 0.4)
        return self.rec.bursts(since=since, gap=0.25)

    def assert_silent_since(self, t, what, quiet=0.3):
        self.assertEqual(self.wait_clicks(t, 0, quiet=quiet), [], "%s made a sound" % what)

    def assert_no_stderr(self):
        err = self.program.stderr()
        if d.native_wayland():
            err = "".join(line for line in err.splitlines(keepends=True)
                          if line != WTYPE_KEYMAP_NOTICE)
        self.assertEqual(err, "", "the program wrote to stderr")
