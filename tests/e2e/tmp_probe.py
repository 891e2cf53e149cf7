import subprocess, time, unittest, os, sys
import desktop as d
from e2ecase import ProgramCase

class Probe(ProgramCase):
    record = False
    def test_probe(self):
        time.sleep(1)
        pid = self.program.pid
        st = subprocess.Popen(["strace", "-f", "-tt", "-o", "/tmp/wasapi-strace.txt", "-p", str(pid)])
        time.sleep(1)
        asked = time.monotonic()
        print("click at", time.time(), file=sys.stderr)
        d.click(self.wid, *d.SAIR_AT)
        code = self.program.wait(10)
        print("exit", code, time.monotonic() - asked, time.time(), file=sys.stderr)
        st.wait(5)
