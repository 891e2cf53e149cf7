import subprocess, time, unittest, sys
import desktop as d
from e2ecase import ProgramCase

class ExitLoop(ProgramCase):
    record = False
    def test_loop(self):
        codes = []
        ways = [lambda: d.key("Tab", "Return"), lambda: d.key("Tab", "space"),
                lambda: d.click(self.wid, *d.SAIR_AT), lambda: d.request_close(self.wid)]
        for i in range(40):
            if i: self.restart()
            d.key("a")
            ways[i % 4]()
            try:
                codes.append(self.program.wait(15))
            except subprocess.TimeoutExpired:
                codes.append("hang")
        print("codes", codes, file=sys.stderr)
