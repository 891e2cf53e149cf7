"""Editing keys in a typing field, and the error box of the two failures an exercise can meet."""

import time
import unittest

import desktop as d
from e2ecase import ProgramCase

SHORTEST_CUE = 1.3  # seconds; a key's click lasts under 60 ms


class EditingKeysTest(ProgramCase):
    def test_paste_counts_as_one_key_and_the_next_key_locks(self):
        clip = d.Clipboard()
        self.addCleanup(clip.clear)
        pasted = "".join(str(i % 10) for i in range(100))
        clip.set(pasted)
        t = time.monotonic()
        d.key("ctrl+v")
        self.wait_text(1, pasted)
        self.assertEqual(len(self.wait_clicks(t, 1)), 1, "Ctrl+V clicks once")
        self.assertTrue(self.a.field(1).enabled, "the paste itself found an empty field")
        d.key("z")
        self.a.wait_focus("text", "Linha 2")
        self.wait_text(1, pasted + "z")
        self.assertFalse(self.a.field(1).enabled)

    def test_backspace_at_54_locks_and_is_applied_to_the_locked_field(self):
        self.warm_up_sound()
        text = "b" * 54
        typed = time.monotonic()
        d.type_text(text, delay=8)
        self.wait_text(1, text)
        # The last clicks of the typing reach the sink after the text shows.
        self.wait_quiet(typed)
        t = time.monotonic()
        d.key("BackSpace")
        self.a.wait_focus("text", "Linha 2")
        self.wait_text(1, "b" * 53)
        self.assertFalse(self.a.field(1).enabled)
        self.assertEqual(len(self.wait_clicks(t, 1)), 1)

    def test_keys_that_click_insert_nothing(self):
        # Enter, Escape, Backspace in an empty field and Ctrl+letter deliver control characters.
        for keysym in ("Return", "KP_Enter", "Escape", "BackSpace", "ctrl+b"):
            with self.subTest(key=keysym):
                # The wait for the key before ended well after its click.
                t = time.monotonic()
                d.key(keysym)
                self.assertEqual(len(self.wait_clicks(t, 1)), 1)
                self.assertEqual(self.a.field(1).text, "")
                self.assertEqual(self.a.focused_name(), ("text", "Linha 1"))
                self.assertTrue(self.program.running())

    def test_silent_keys(self):
        typed = time.monotonic()
        d.type_text("abcdef", delay=10)
        self.wait_text(1, "abcdef")
        cases = [("Left", "abcdef"), ("Right", "abcdef"), ("Home", "abcdef"),
                 ("Delete", "bcdef"), ("End", "bcdef"), ("Up", "bcdef"), ("Down", "bcdef"),
                 ("Insert", "bcdef"), ("F2", "bcdef"), ("Shift_L", "bcdef"),
                 ("Control_L", "bcdef"), ("Prior", "bcdef"), ("Next", "bcdef")]
        self.wait_quiet(typed)
        for keysym, after in cases:
            with self.subTest(key=keysym):
                t = time.monotonic()
                d.key(keysym)
                self.wait_text(1, after)
                self.assert_silent_since(t, keysym)
        self.assertEqual(self.a.focused_name(), ("text", "Linha 1"))

    def test_silent_keys_leave_the_count_alone(self):
        # 53 characters, then the arrows and Delete: the next key finds 52 and does not lock;
        # the one after finds 53, and the one after that 54, which locks.
        d.type_text("c" * 53, delay=8)
        self.wait_text(1, "c" * 53)
        d.key("Left", "Left", "Delete", "End", "Right")
        self.wait_text(1, "c" * 52)
        d.type_text("de", delay=30)
        self.wait_text(1, "c" * 52 + "de")
        self.assertTrue(self.a.field(1).enabled)
        d.type_text("f", delay=30)
        self.a.wait_focus("text", "Linha 2")
        self.wait_text(1, "c" * 52 + "def")

    def test_lesson_start_empties_the_fields_for_good(self):
        # Undo must not bring back what a lesson start emptied (nor keep it in memory).
        d.type_text("abc", delay=10)
        self.wait_text(1, "abc")
        self.click_field(2)
        d.type_text("def", delay=10)
        self.wait_text(2, "def")
        self.pick_lesson_by_mouse(1)
        for n in (1, 2):
            with self.subTest(field=n):
                self.click_field(n)
                d.key("ctrl+z")
                self.settle(0.3)
                self.assertEqual(self.a.field(n).text, "")

    def test_alt_letter_inserts_nothing_and_presses_no_button(self):
        typed = time.monotonic()
        d.type_text("ab", delay=10)
        self.wait_text(1, "ab")
        self.wait_quiet(typed)
        for keysym in ("alt+a", "alt+s", "alt+i", "alt+c", "alt+x"):
            with self.subTest(key=keysym):
                t = time.monotonic()
                d.key(keysym)
                self.assert_silent_since(t, keysym, quiet=0.4)
                self.assertEqual(self.a.field(1).text, "ab")
                self.assertTrue(self.program.running(), "%s closed the program" % keysym)
                self.assertIsNone(self.a.window(d.INFO_TITLE), "%s opened a window" % keysym)


class ErrorBoxTest(ProgramCase):
    def error_box(self):
        return d.wait_until(lambda: self.a.window(d.ERROR_BOX_TITLE), 5, message="the error box")

    def assert_error_box(self, message):
        box = self.error_box()
        self.assertEqual(box.role, "alert")
        self.assertEqual(self.a.dialog_text(box), message)
        self.assertIsNotNone(box.find("image"), "no error icon")
        self.assertEqual([b.name for b in box.walk() if b.role == "push button"], ["OK"])
        self.assertTrue(d.find_windows("^%s$" % d.ERROR_BOX_TITLE, self.program.pid),
                        "the box's caption on the screen")
        return box

    def test_field_2_filled_before_field_1(self):
        self.click_field(2)
        d.type_text("2" * 55, delay=8)
        self.a.wait_focus("text", "Linha 3")
        self.click_field(1)
        d.type_text("1" * 54, delay=8)
        self.wait_text(1, "1" * 54)
        d.type_text("x", delay=8)
        self.assert_error_box("Cannot focus a disabled or invisible window.")
        # The box takes the keys while it is open.
        d.type_text("qq")
        self.settle(0.3)
        self.assertIsNotNone(self.a.window(d.ERROR_BOX_TITLE))
        self.assertEqual(self.a.field_texts()[:3], ["1" * 54, "2" * 55, ""])
        d.key("Return")
        d.wait_until(lambda: self.a.window(d.ERROR_BOX_TITLE) is None, 5, message="box closed")
        # The key's character was dropped; field 1 stays locked; the first control in tab order
        # that can take the focus is "Sair".
        self.assertEqual(self.a.field(1).text, "1" * 54)
        self.assertFalse(self.a.field(1).enabled)
        self.a.wait_focus("push button", "Sair")
        self.assertTrue(self.program.running())

    def test_line_1_selects_its_text_when_the_focus_falls_back_to_it(self):
        # Line 3 full before line 2: line 2's last key cannot hand the cursor on. Once the box is
        # closed the focus goes to line 1, the first control in tab order, which is entered as
        # by Tab: its whole text selected, so the next character replaces it.
        d.type_text("abc", delay=10)
        self.wait_text(1, "abc")
        self.click_field(3)
        d.type_text("3" * 55, delay=8)
        self.a.wait_focus("text", "Linha 4")
        self.click_field(2)
        d.type_text("2" * 55, delay=8)
        self.assert_error_box("Cannot focus a disabled or invisible window.")
        d.key("Return")
        d.wait_until(lambda: self.a.window(d.ERROR_BOX_TITLE) is None, 5, message="box closed")
        self.a.wait_focus("text", "Linha 1")
        field = self.a.field(1)
        d.wait_until(lambda: field.selection == (0, 3), 5,
                     message=lambda: "line 1's text selected (selection %r)" % (field.selection,))
        d.type_text("z", delay=10)
        self.wait_text(1, "z")

    def test_finish_within_the_first_second(self):
        cases = [("", "Invalid floating point operation."),
                 ("ab", "Floating point division by zero.")]
        for typed, message in cases:
            with self.subTest(typed=typed):
                # One burst of input, well inside a second: start lesson 1 from the selector,
                # click into field 5, type, leave it with Tab.
                chain = ["mousemove", "--window", self.wid, *d.COMBO_TEXT_AT, "click", 1,
                         "key", "Down", "sleep", 0.1,
                         "mousemove", "--window", self.wid, *d.FIELD_AT[5], "click", 1]
                chain += ["key", *typed, "Tab"]
                t = time.monotonic()
                d.xdotool(*chain)
                tabbed = time.monotonic()
                self.self_check_fast(t, tabbed)
                self.assert_error_box(message)
                # Nothing after the failing step: no result row, no band message, no cue (a
                # key's click may still come: the first sound of a program run under Wine can
                # take most of a second).
                self.assertEqual(self.a.result()[2], False)
                self.assertEqual(self.a.status_message(), d.LESSONS[1][1])
                self.wait_quiet(tabbed + 0.1, quiet=0.5)
                sounds = self.rec.bursts(since=tabbed + 0.1, gap=0.25)
                self.assertEqual([s for s in sounds if s[1] - s[0] > SHORTEST_CUE / 2], [],
                                 "a cue was played")
                d.key("Return")
                d.wait_until(lambda: self.a.window(d.ERROR_BOX_TITLE) is None, 5,
                             message="box closed")
                self.a.wait_focus("push button", "Informações")
                self.assertEqual(self.a.field(5).text, typed)
                # Back to a fresh selector for the next case.
                self.restart()

    def self_check_fast(self, t, tabbed):
        if tabbed - t > 0.9:
            self.skipTest("the display took %.2f s for the input burst" % (tabbed - t))


if __name__ == "__main__":
    unittest.main()
