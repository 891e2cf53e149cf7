"""Minimising and restoring under a window manager: a switch away and back. The focus comes back
to the field that had it, the exercise goes on, and the next keys land and count."""

import time
import unittest

import desktop as d
from e2ecase import ProgramCase


class MinimiseTest(ProgramCase):
    def setUp(self):
        if not d.has_window_manager():
            self.skipTest("only a window manager minimises and restores a window")
        super().setUp()

    def minimise_and_restore(self):
        d.xdotool("windowminimize", "--sync", self.wid)
        d.wait_until(lambda: "Iconic" in d.run("xprop", "-id", str(self.wid), "WM_STATE",
                                               check=False).stdout, 5,
                     message="the window minimised")
        d.xdotool("windowactivate", "--sync", self.wid)

    def test_typing_goes_on_in_field_5_after_a_restore(self):
        self.pick_lesson_by_keyboard(1)
        self.click_field(5)
        self.warm_up_sound()
        d.type_text("abc", delay=20)
        self.wait_text(5, "abc")

        self.minimise_and_restore()
        self.a.wait_focus("text", "Linha 5")
        self.assertEqual(self.a.result(), (None, None, False), "the exercise was finished")

        t = time.monotonic()
        d.type_text("de", delay=200)
        self.wait_text(5, "abcde")
        self.assertEqual(len(self.wait_clicks(t, 2)), 2, "one click per key")
        # Leaving field 5 now finishes the exercise, once.
        d.key("Tab")
        self.a.wait_focus("push button", "Informações")
        elapsed, rate, shown = self.wait_result()
        self.assertTrue(shown and elapsed and rate, "result row %r" % ((elapsed, rate),))
        self.assertEqual(self.a.field(5).text, "abcde")


if __name__ == "__main__":
    unittest.main()
