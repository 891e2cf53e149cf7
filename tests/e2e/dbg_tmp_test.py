import time, unittest
import desktop as d
from e2ecase import ProgramCase

class T(ProgramCase):
    def test_bs(self):
        for i in range(3):
            text = "b" * 54
            typed = time.monotonic()
            d.type_text(text, delay=8)
            self.wait_text(1, text)
            q = self.wait_quiet(typed)
            print("typing bursts", len(q), ["%.3f+%.3f" % (s - typed, e - s) for s, e, _ in q[-3:]])
            t = time.monotonic()
            d.key("BackSpace")
            self.a.wait_focus("text", "Linha 2")
            c = self.wait_clicks(t, 1)
            print("after bs", ["%.3f+%.3f p%d" % (s - t, e - s, p) for s, e, p in c])
            self.restart()
    def test_click_shape(self):
        for k in "abcdef":
            t = time.monotonic()
            d.key(k)
            c = self.wait_clicks(t, 1)
            print(k, ["%.3f+%.3f p%d" % (s - t, e - s, p) for s, e, p in c])
