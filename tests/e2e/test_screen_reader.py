"""What a screen reader reads: the line to copy when the focus enters a typing field, and the
result and the feedback message once the exercise is over. The Windows program is read through
each control's own accessible object, from the reader's process, as a screen reader reads it."""

import time
import unittest

import desktop as d
from e2ecase import ProgramCase, linux_only


class ScreenReaderTest(ProgramCase):
    record = False

    def focused_field(self, n):
        """The focused object once field n has the focus, as a screen reader finds it."""
        self.a.wait_focus("text", "Linha %d" % n)
        return self.a.focused()

    def test_a_field_taking_the_focus_describes_the_line_to_copy(self):
        self.assertEqual(self.focused_field(1).description, "", "no line before a lesson")
        for number in (7, 2):
            line = d.LESSONS[number][0]
            self.pick_lesson_by_mouse(number)
            # The lesson started at the click on its entry, inside the pick: from here on at
            # the latest.
            started = time.monotonic()
            with self.subTest(lesson=number, reached="lesson start"):
                self.assertEqual(self.focused_field(1).description, line)
            # By Tab from field 1 (Sair, then field 2) and by clicks.
            d.key("Tab", "Tab")
            with self.subTest(lesson=number, reached="Tab"):
                self.assertEqual(self.focused_field(2).description, line)
            for n in (3, 4, 5):
                self.click_field(n)
                with self.subTest(lesson=number, reached="click", field=n):
                    self.assertEqual(self.focused_field(n).description, line)
            # Leaving field 5 ends the exercise: within its first second that is the division
            # error, whose box would stand in front of the lesson list.
            time.sleep(max(0.0, started + 1.2 - time.monotonic()))

    def test_the_selector_and_the_model_line_say_what_they_are(self):
        def selector(text):
            # Qt on Linux names a combo box by its text, whatever name the program gives it;
            # the Windows program's own object gives the selector's name.
            return ("Seletor de aulas" if d.windows_program() else text), ""

        cases = [("start", None, "Aulas", "CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"),
                 # The model line is read as the line it shows now.
                 ("lesson 2", 2, "2", d.LESSONS[2][0])]
        for reached, lesson, selector_text, line in cases:
            if lesson:
                self.pick_lesson_by_mouse(lesson)
            with self.subTest(reached=reached):
                self.assertEqual(self.a.spoken("selector"), selector(selector_text))
                self.assertEqual(self.a.spoken("model line"), (line, ""))

    @linux_only("the result's labels are read through the accessibility tree (AT-SPI) and its "
                "states, which the Windows program under Wine does not join")
    def test_result_and_message_are_read_after_the_exercise(self):
        self.pick_lesson_by_mouse(2)
        self.click_field(5)
        d.type_text("casa", delay=20)
        self.wait_text(5, "casa")
        time.sleep(1.2)  # at least a second of exercise: a result, not the division error
        d.key("Tab")
        elapsed, rate, shown = self.wait_result(5)
        main = self.a.main()
        for caption in ("TEMPO:", "TOQUES POR SEGUNDO"):
            with self.subTest(label=caption):
                node = main.find("label", caption)
                self.assertIsNotNone(node, "%s not in the tree" % caption)
                self.assertTrue({"showing", "visible"} <= node.states, node.states)
        self.assertRegex(elapsed, r"^\d\d:\d\d$")
        self.assertRegex(rate, r"^\d")
        seconds = d.elapsed_seconds(elapsed)
        self.assertEqual(self.a.status_message(), d.band_for(3, seconds)[2])
        # Every label a reader walks through has its text as its name.
        names = [n.name for n in main.walk() if n.role == "label" and n.showing]
        for text in (elapsed, rate, "TEMPO:", "TOQUES POR SEGUNDO", d.LESSONS[2][0]):
            self.assertIn(text, names)


if __name__ == "__main__":
    unittest.main()
