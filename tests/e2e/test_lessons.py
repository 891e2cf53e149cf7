"""Whole exercises typed with real key events at a human pace: a lesson picked with the mouse,
one picked with the keyboard and typed with dead keys, and the result at the end."""

import time
import unittest

import desktop as d
from e2ecase import ProgramCase

PACE = 0.08  # seconds per key press: a quick typist
NOBODY_FOCUSED = (None, ("filler", d.WINDOW_TITLE), ("frame", d.WINDOW_TITLE))


class LessonCase(ProgramCase):
    decimal_sep = ","  # pt_BR
    pace = PACE

    def send(self, text, dead_keys):
        if dead_keys:
            d.key(*d.keys_for(text), delay=int(self.pace * 1000))
        else:
            d.type_text(text, delay=int(self.pace * 2000))

    def type_line(self, n, line, dead_keys):
        """Types one model line into field n, checking the field just before and just after its
        55th key."""
        field = self.a.field(n)
        self.send(line[:54], dead_keys)
        self.wait_text(n, line[:54])
        self.assertTrue(field.enabled, "field %d locked before its 55th key" % n)
        self.assertEqual(self.a.focused_name(), ("text", "Linha %d" % n))
        self.send(line[54:], dead_keys)
        self.last_key_sent = time.monotonic()
        self.wait_text(n, line)
        self.assertFalse(field.enabled, "field %d not locked after its 55th key" % n)
        self.assertEqual(field.char_count, 55)
        if n < 5:
            self.a.wait_focus("text", "Linha %d" % (n + 1))
            self.assertEqual(self.a.field(n + 1).text, "")
        else:
            d.wait_until(lambda: self.a.focused_name() in NOBODY_FOCUSED, 5,
                         message=lambda: "no control focused (now %r)" % (self.a.focused_name(),))

    def type_exercise(self, number, started, dead_keys):
        """Types all five lines of the lesson picked at `started`; checks the result row, the
        band's message and the band's cue."""
        line, _ = d.LESSONS[number]
        picked = time.monotonic()
        for n in range(1, 6):
            self.type_line(n, line, dead_keys)
        finished = self.last_key_sent

        elapsed, rate, shown = self.wait_result(5)
        self.assertEqual(self.a.result_captions_showing(), [True, True])
        seconds = d.elapsed_seconds(elapsed)
        # The program timed from the pick to the 55th key of line 5.
        self.assertGreaterEqual(seconds, int(finished - picked - 1.0) - 1, elapsed)
        self.assertLessEqual(seconds, int(finished - started + 1.0), elapsed)
        self.assertRegex(elapsed, r"^\d\d:\d\d$")
        self.assertEqual(rate, d.rate_text(270, seconds, self.decimal_sep))
        _, cue, message = d.band_for(270, seconds)
        self.assertEqual(self.a.status_message(), message)
        self.assert_band_cue_after(finished, cue)
        self.assertEqual(self.a.field_texts(), [line] * 5)

    def assert_band_cue_after(self, finished, cue):
        length = d.wav_seconds(cue)
        # A long cue has quiet moments of its own: they are joined to it.
        bursts = self.wait_cue(finished - 0.5, cue)
        start, end, _ = bursts[-1]
        self.assertGreater(end - start, length - 0.35,
                           "the last sound lasted %.2f s, the %s cue %.2f s" %
                           (end - start, cue, length))
        # From just before the last key's click: the cue follows it at once.
        name, score, scores = d.identify_cue(self.rec.segment(max(start, finished - 0.15),
                                                              end + 0.05))
        self.assertEqual(name, cue, "heard %s (scores %r)" % (name, scores))
        # Clear of every other cue: applause is noise, so its own envelope match varies a little.
        runner_up = max(v for k, v in scores.items() if k != name)
        self.assertGreater(score, 0.6, scores)
        self.assertGreater(score - runner_up, 0.3, scores)


class MouseLessonTest(LessonCase):
    def test_lesson_7_picked_with_the_mouse_and_typed_in_full(self):
        started = time.monotonic()
        self.pick_lesson_by_mouse(7)
        self.assertEqual(self.a.combo().name, "7")
        self.assertEqual(self.a.result(), (None, None, False))
        self.type_exercise(7, started, dead_keys=False)
        self.assert_no_stderr()


class AccentedLines:
    """Accented lines typed with dead keys on one keyboard layout (and with IBus, its engine).
    Each composed letter is one key event: one click, one character; the dead key itself is
    silent. So the 55th letter, not the 55th key press, locks the field."""
    layout = ("br", "")
    lessons = (22, 24, 44)
    # Clicks are told apart by the silence between them: at 80 ms a key, a click that a loaded
    # machine (or an input method) delays by 10 ms runs into the next one.
    pace = 0.12

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.layout_taken = d.set_layout(*cls.layout)

    @classmethod
    def tearDownClass(cls):
        d.set_layout("us")
        super().tearDownClass()

    def test_accented_lines_count_one_key_per_letter(self):
        self.warm_up_sound()
        for number in self.lessons:
            with self.subTest(lesson=number):
                self.pick_lesson_by_mouse(number)
                line, _ = d.LESSONS[number]
                t = time.monotonic()
                self.type_line(1, line, dead_keys=True)
                clicks = self.wait_clicks(t, 55)
                if d.windows_program():
                    clicks = d.mend_broken_clicks(clicks)
                # The bursts tell a click lost (a gap) from two run together (a long burst).
                self.assertEqual(len(clicks), 55, ["%.3f+%.3f" % (s - t, e - s)
                                                   for s, e, _ in clicks])


class OtherLayoutCase(AccentedLines):
    """The same accents where other keys reach them: the layout must be the display's, with every
    key the line needs on a key of its own (not on a spare key code xdotool maps for the moment)."""
    lessons = (21, 22, 44)

    def setUp(self):
        if not self.layout_taken:
            self.fail("the display did not take the layout %s %s" % self.layout)
        for keysym in set(d.keys_for("".join(d.LESSONS[n][0] for n in self.lessons))):
            with self.subTest(keysym=keysym):
                self.assertIsNotNone(d.keycode_of(keysym), "%s is not on the %s %s layout"
                                     % ((keysym,) + self.layout))
        super().setUp()


class DeadKeyLessonTest(AccentedLines, LessonCase):
    def test_lesson_21_picked_with_the_keyboard_and_typed_with_dead_keys(self):
        started = time.monotonic()
        self.pick_lesson_by_keyboard(21)
        self.type_exercise(21, started, dead_keys=True)


class PortugalLayoutTest(OtherLayoutCase, LessonCase):
    layout = ("pt", "")


class UsInternationalLayoutTest(OtherLayoutCase, LessonCase):
    layout = ("us", "intl")


class SeparatorTest(LessonCase):
    """With the C locale the rate carries a full stop."""
    lang = "C.UTF-8"
    decimal_sep = "."

    def test_line_typed_in_field_5_then_tab(self):
        # Only field 5 typed, then Tab: the result counts that line alone.
        self.pick_lesson_by_mouse(2)
        picked = time.monotonic()
        line, _ = d.LESSONS[2]
        self.click_field(5)
        d.type_text(line[:54], delay=20)
        self.wait_text(5, line[:54])
        time.sleep(max(0.0, 2.3 - (time.monotonic() - picked)))
        finished = time.monotonic()
        d.key("Tab")
        self.a.wait_focus("push button", "Informações")
        elapsed, rate, shown = self.wait_result(5)
        seconds = d.elapsed_seconds(elapsed)
        self.assertIn(seconds, (2, 3))
        # The band, its message and its cue follow from the seconds the program measured.
        _, cue, message = d.band_for(53, seconds)
        self.assertEqual(rate, d.rate_text(53, seconds, "."))
        self.assertEqual(self.a.status_message(), message)
        self.assert_band_cue_after(finished, cue)


if __name__ == "__main__":
    unittest.main()
