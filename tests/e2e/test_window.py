"""The windows as a user meets them: placement, caption, focus, the information window and the
ways out. Run once on a bare X server and once under openbox, since placement and focus differ."""

import time
import unittest

import desktop as d
from e2ecase import ProgramCase

INFO_REGEX = "^Informa.*programa$"


class StartTest(ProgramCase):
    def test_first_showing(self):
        g = self.program.geometry(self.wid)
        self.assertEqual((g["width"], g["height"]), d.CLIENT_SIZE, "client area")
        sw, sh = d.screen_size()
        ow, oh = d.outer_size(g)
        self.assertEqual(d.outer_top_left(g), (max(0, (sw - ow) // 2), max(0, (sh - oh) // 2)),
                         "outer window centred on the %dx%d screen (geometry %r)" % (sw, sh, g))
        self.assertEqual(d.run("xprop", "-id", str(self.wid), "_NET_WM_NAME").stdout.strip(),
                         '_NET_WM_NAME(UTF8_STRING) = "TECLANDIA"')
        self.assertEqual(self.a.main().name, "TECLANDIA")
        self.assertEqual(self.a.combo().name, "Aulas")
        self.assertEqual(self.a.focused_name(), ("text", "Linha 1"))
        self.assertEqual(self.a.model_line(), "CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA")
        self.assertEqual(self.a.result(), (None, None, False))
        self.assertEqual(self.a.result_captions_showing(), [False, False])
        self.assertEqual(self.a.status_panels()[1], "")
        for n in range(1, 6):
            field = self.a.field(n)
            self.assertEqual(field.text, "")
            self.assertTrue(field.enabled, "field %d unlocked" % n)
        self.assertEqual([self.a.button(b).showing for b in ("Sair", "Informações")],
                         [True, True])

    def test_typing_before_any_lesson_clicks_and_counts(self):
        t = time.monotonic()
        d.type_text("abc", delay=200)
        self.wait_text(1, "abc")
        self.assertEqual(len(self.wait_clicks(t, 3)), 3, "one click per key")
        # The lock at a full line works without a lesson too.
        d.type_text("d" * 51, delay=10)
        self.wait_text(1, "abc" + "d" * 51)
        self.assertTrue(self.a.field(1).enabled)
        d.type_text("e", delay=10)
        self.a.wait_focus("text", "Linha 2")
        self.wait_text(1, "abc" + "d" * 51 + "e")
        self.assertFalse(self.a.field(1).enabled, "field 1 locked at its 55th key")
        self.assertEqual(self.a.result(), (None, None, False))

    def test_tab_order(self):
        # Shift+Tab from field 1 reaches "Informações" the other way round. First: leaving field
        # 5 before any lesson ends an exercise timed from midnight (the division error in the
        # first second of every hour), so the walk ends there.
        d.key("shift+Tab")
        self.a.wait_focus("push button", "Informações")
        self.click_field(1)
        expected = [("push button", "Sair"), ("text", "Linha 2"), ("combo box", "Aulas"),
                    ("text", "Linha 3"), ("text", "Linha 4"), ("text", "Linha 5")]
        for want in expected:
            d.key("Tab")
            self.a.wait_focus(*want)


class InfoWindowTest(ProgramCase):
    def open_info(self):
        d.click(self.wid, *d.INFO_AT)
        info = d.wait_until(lambda: self.a.window(d.INFO_TITLE), 5, message="the information window")
        wid = d.wait_until(lambda: d.find_windows(INFO_REGEX, self.program.pid), 5,
                           message="the information window on the screen")[0]
        # The close button is the only control there that takes the focus.
        d.wait_until(lambda: (node := self.a.focused()) is not None and node.role == "push button"
                     and node.name not in ("Sair", "Informações"), 5,
                     message=lambda: "the focus on the close button (now %r)"
                     % (self.a.focused_name(),))
        return info, wid

    def assert_closed(self):
        d.wait_until(lambda: self.a.window(d.INFO_TITLE) is None, 5,
                     message="the information window to close")
        self.a.wait_focus("push button", "Informações")
        self.assertTrue(self.program.running())

    def test_modal_at_its_place_and_closers(self):
        closers = [("c", lambda w: d.key("c")), ("alt+c", lambda w: d.key("alt+c")),
                   ("Return", lambda w: d.key("Return")), ("space", lambda w: d.key("space")),
                   ("title bar close", self.close_by_title_bar)]
        for label, close in closers:
            with self.subTest(closer=label):
                info, wid = self.open_info()
                g = self.program.geometry(wid)
                self.assertEqual(d.outer_top_left(g), d.INFO_TOP_LEFT, "outer top-left %r" % g)
                self.assertEqual((g["width"], g["height"]), (374, 250))
                close(wid)
                self.assert_closed()

    def close_by_title_bar(self, wid):
        if d.has_window_manager():
            d.click_title_close(wid)
        else:
            d.request_close(wid)

    def test_escape_does_nothing_and_main_window_takes_no_input(self):
        t = time.monotonic()
        self.open_info()
        d.key("Escape")
        time.sleep(0.5)
        self.assertIsNotNone(self.a.window(d.INFO_TITLE), "Escape closed the window")
        # Neither a click on "Sair" nor a click into a field reaches the main window.
        d.click(self.wid, *d.SAIR_AT)
        d.click(self.wid, *d.FIELD_AT[2])
        d.type_text("xyz")
        time.sleep(0.5)
        self.assertTrue(self.program.running(), "Sair acted through the modal window")
        self.assertIsNotNone(self.a.window(d.INFO_TITLE))
        self.assertEqual(self.a.field_texts(), [""] * 5)
        self.assertEqual(self.clicks_since(t), [], "a key reached a typing field")
        if d.has_window_manager():
            d.focus_window(d.find_windows(INFO_REGEX, self.program.pid)[0])
        d.key("c")
        self.assert_closed()

    def test_texts(self):
        info, _ = self.open_info()
        text = self.a.dialog_text(info)
        self.assertIn("Para tornar os exercícios  mais interessante, ao digitar, será emitido um "
                      "som que imita o barulho de uma máquina de escrever.", text)
        self.assertIn("No final de cada lição será mostrado o tempo  em minutos, e a quantidade de "
                      "toques por segundo. Também será exibida uma mensagem na barra de status e "
                      "outra via audio. Se você curte informática e eletrônica, visite minha "
                      "Página: ", text)
        d.key("c")
        self.assert_closed()

    def test_close_button_is_named_as_shown(self):
        # A screen reader has to say what the user sees on the button: "Close".
        self.open_info()
        self.assertEqual(self.a.focused_name(), ("push button", "Close"))
        d.key("c")
        self.assert_closed()


class ExitTest(ProgramCase):
    record = False

    def ways(self):
        ways = [("Tab to Sair, Enter", lambda: d.key("Tab", "Return")),
                ("Tab to Sair, Space", lambda: d.key("Tab", "space"))]
        if d.wayland_session():
            # No client points or clicks there; the compositor closes the window as its title
            # bar's close button would.
            ways += [("compositor's close", lambda: d.run(
                "swaymsg", '[title="^%s$"] kill' % d.WINDOW_TITLE))]
            return ways
        ways += [("Sair clicked", lambda: d.click(self.wid, *d.SAIR_AT))]
        if d.has_window_manager():
            ways += [("title bar close button", lambda: d.click_title_close(self.wid)),
                     ("Alt+F4", lambda: d.key("alt+F4"))]
        else:
            ways += [("close request", lambda: d.request_close(self.wid))]
        return ways

    def test_every_way_out_exits_with_zero(self):
        for i, (label, act) in enumerate(self.ways()):
            with self.subTest(way=label):
                if i:
                    self.restart()
                act()
                self.assertEqual(self.program.wait(15), 0)
                self.assert_no_stderr()


if __name__ == "__main__":
    unittest.main()
