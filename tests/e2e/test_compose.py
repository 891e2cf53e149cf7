"""Dead keys compose by the program's locale, pt_BR.UTF-8, as on a Brazilian desktop: on the US
international layout ´ then c is ç there, where most other locales make it ć."""

import unittest

import desktop as d
from e2ecase import ProgramCase


class BrazilianComposeTest(ProgramCase):
    record = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        d.set_layout("us", "intl")

    @classmethod
    def tearDownClass(cls):
        d.set_layout("us")
        super().tearDownClass()

    def test_acute_then_c_is_a_cedilla(self):
        self.pick_lesson_by_mouse(1)
        self.a.wait_focus("text", "Linha 1")
        # The same dead key before a vowel, the composition every locale shares.
        d.key("dead_acute", "c", "dead_acute", "shift+c", "dead_acute", "e", delay=80)
        self.wait_text(1, "çÇé")


if __name__ == "__main__":
    unittest.main()
