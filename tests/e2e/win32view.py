"""The Windows program as another program on its desktop sees it: its windows read through their
handles by the tests' reader (win32/reader.cpp), which runs under Wine beside it for the whole
test run and answers one JSON line per question.

Win32View offers what A11y offers the scenarios (fields, buttons, labels, focus, the error box,
the information window), each control named and given a role as a user reads it, so that one
scenario runs on both programs."""

import atexit
import json
import os
import select
import subprocess

from expected import ERROR_BOX_TITLE, INFO_TITLE, WINDOW_TITLE
from waiting import wait_until

# The control ids of the main window: 100 plus the control's place in the design.
FIELD_IDS = {1: 100, 2: 103, 3: 106, 4: 109, 5: 110}
BUTTON_IDS = {"Sair": 102, "Informações": 113}
COMBO_ID = 104
MODEL_LABEL_ID = 105
ELAPSED_ID, RATE_ID = 101, 107
RESULT_CAPTION_IDS = (108, 111)  # "TEMPO:", "TOQUES POR SEGUNDO"
STATUS_BAR_ID = 112
MESSAGE_ICON_ID = 1088
MESSAGE_TEXT_ID = 0xFFFF

ROLES = {"edit": "text", "button": "push button", "combobox": "combo box", "static": "label",
         "msctls_statusbar32": "status bar"}


def reader_path():
    path = os.environ.get("TECLANDIA_WIN32_READER", "")
    if not path or not os.path.isfile(path):
        raise RuntimeError("TECLANDIA_WIN32_READER must name the tests' reader program (got %r)"
                           % path)
    return path


class Reader:
    """The reader program, started once and asked questions over a pipe."""

    _shared = None

    @classmethod
    def shared(cls):
        if cls._shared is None or cls._shared.proc.poll() is not None:
            cls._shared = cls()
            atexit.register(cls._shared.close)
        return cls._shared

    def __init__(self):
        self.proc = subprocess.Popen(["wine", reader_path()], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buffer = b""

    def ask(self, line, timeout=15):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.buffer:
            ready, _, _ = select.select([fd], [], [], timeout)
            if not ready:
                raise AssertionError("the reader gave no answer to %r in %d s" % (line, timeout))
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                raise AssertionError("the reader ended (asked %r)" % line)
            self.buffer += chunk
        answer, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(answer.decode("utf-8"))

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b"quit\n")
                self.proc.stdin.close()
                self.proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait(5)


def _caption(text):
    """A button's caption as shown: the & of its accelerator is not drawn."""
    return text.replace("&&", "\0").replace("&", "").replace("\0", "&")


class Node:
    """One window or control, found again in a fresh reading each time a property is read."""

    def __init__(self, view, locate):
        self.view = view
        self.locate = locate  # state -> (window dict, control dict or None), or None when gone

    def _get(self):
        found = self.locate(self.view.state())
        if found is None:
            raise AssertionError("the window or control is gone")
        return found

    def _control(self):
        window, control = self._get()
        return control if control is not None else window

    @property
    def role(self):
        window, control = self._get()
        if control is None:
            return {"#32770": "alert", "TForm2": "dialog"}.get(window["class"], "frame")
        if control["id"] == MESSAGE_ICON_ID and control["class"].lower() == "static":
            return "image"
        return ROLES.get(control["class"].lower(), control["class"].lower())

    @property
    def name(self):
        window, control = self._get()
        if control is None:
            return window["caption"]
        if window["class"] == "TForm1" and control["parent"] == 0 and \
                control["id"] in FIELD_IDS.values():
            # A field shows no caption: its name is what a screen reader reads.
            return self.view.accessible(control["hwnd"])["name"]
        return _caption(control["text"])

    @property
    def description(self):
        """What a screen reader reads after the name, asked of the program's own object."""
        _, control = self._get()
        if control is None:
            raise AssertionError("only the controls are described")
        return self.view.accessible(control["hwnd"])["description"]

    @property
    def text(self):
        return self._control()["text"]

    @property
    def enabled(self):
        return self._control()["enabled"]

    @property
    def showing(self):
        return self._control()["visible"]

    @property
    def selection(self):
        start, end = self._control()["sel"]
        return None if start == end else (start, end)

    @property
    def char_count(self):
        # Characters, not UTF-16 units.
        return len(self.text)

    def extents(self):
        window, control = self._get()
        if control is None:
            return tuple(window["client"])
        x, y, w, h = control["rect"]
        return window["client"][0] + x, window["client"][1] + y, w, h

    def children(self):
        window, control = self._get()
        if control is not None:
            return []
        parent = 0
        return [self.view._control_node(self.locate, c["hwnd"])
                for c in window["controls"] if c["parent"] == parent or window["class"] == "TForm2"]

    def walk(self):
        yield self
        for child in self.children():
            yield child

    def find(self, role, name=None):
        for node in self.walk():
            if node.role == role and (name is None or node.name == name):
                return node
        return None

    def __repr__(self):
        try:
            return "<%s %r>" % (self.role, self.name)
        except Exception:
            return "<gone>"


class Win32View:
    """The windows of one run of the Windows program, found by its main window's X window."""

    def __init__(self, xid):
        self.xid = xid
        self.reader = Reader.shared()
        self._fields = {}

    def accessible(self, hwnd):
        """The control's client object as a screen reader reads it: name, description, role."""
        answer = self.reader.ask("accessible %d" % hwnd)
        if "error" in answer:
            raise AssertionError("control %d: %s" % (hwnd, answer["error"]))
        return answer

    def state(self):
        state = self.reader.ask("state %d" % self.xid)
        if state.get("main") is None:
            raise AssertionError("the program's main window is gone")
        return state

    # --- windows ---

    @staticmethod
    def _main(state):
        return state["main"], None

    @staticmethod
    def _info(state):
        info = state.get("info")
        return (info, None) if info and info["visible"] else None

    @staticmethod
    def _box(state):
        boxes = state.get("boxes") or []
        return (boxes[0], None) if boxes else None

    def _window_locator(self, title):
        return {WINDOW_TITLE: self._main, INFO_TITLE: self._info,
                ERROR_BOX_TITLE: self._box}.get(title)

    def window(self, title):
        locate = self._window_locator(title)
        state = self.state()
        if locate is None or locate(state) is None:
            return None
        window, _ = locate(state)
        if window["caption"] != title or not window["visible"]:
            return None
        return Node(self, locate)

    def windows(self):
        return [w for w in (self.window(t) for t in (WINDOW_TITLE, INFO_TITLE, ERROR_BOX_TITLE))
                if w is not None]

    def main(self, timeout=10):
        return wait_until(lambda: self.window(WINDOW_TITLE), timeout,
                          message="main window on the screen")

    def _control_node(self, window_locate, hwnd):
        def locate(state):
            found = window_locate(state)
            if found is None:
                return None
            window, _ = found
            for control in window["controls"]:
                if control["hwnd"] == hwnd:
                    return window, control
            return None
        return Node(self, locate)

    def _main_control(self, id_):
        def locate(state):
            for control in state["main"]["controls"]:
                if control["id"] == id_ and control["parent"] == 0:
                    return state["main"], control
            return None
        return Node(self, locate)

    # --- controls ---

    def field(self, n):
        if n not in self._fields:
            self._fields[n] = self._main_control(FIELD_IDS[n])
        return self._fields[n]

    def field_texts(self):
        controls = self._controls_by_id(self.state()["main"])
        return [controls[FIELD_IDS[n]]["text"] for n in range(1, 6)]

    def button(self, name):
        return self._main_control(BUTTON_IDS[name])

    def combo(self):
        return self._main_control(COMBO_ID)

    @staticmethod
    def _controls_by_id(window):
        return {c["id"]: c for c in window["controls"] if c["parent"] == 0}

    def status_panels(self):
        return self.state()["main"]["status"]

    def status_message(self):
        return self.status_panels()[1]

    def model_line(self):
        return self._controls_by_id(self.state()["main"])[MODEL_LABEL_ID]["text"]

    def spoken(self, control):
        """What a screen reader reads for the "selector" or the "model line": (name, description),
        asked of the control's accessible object."""
        id_ = COMBO_ID if control == "selector" else MODEL_LABEL_ID
        answer = self.accessible(self._controls_by_id(self.state()["main"])[id_]["hwnd"])
        return answer["name"], answer["description"]

    def result(self):
        controls = self._controls_by_id(self.state()["main"])
        elapsed, rate = controls[ELAPSED_ID], controls[RATE_ID]
        if not (elapsed["visible"] and rate["visible"]):
            return None, None, False
        return elapsed["text"], rate["text"], True

    def result_captions_showing(self):
        controls = self._controls_by_id(self.state()["main"])
        return [controls[i]["visible"] for i in RESULT_CAPTION_IDS]

    # --- focus ---

    def focused(self):
        """The control holding the keyboard focus, or the main window itself, or None."""
        state = self.state()
        focus = state["focus"]
        if not focus:
            return None
        if focus == state["main"]["hwnd"]:
            return Node(self, self._main)
        if focus == state.get("combo_edit"):
            return self.combo()
        for locate in (self._main, self._info, self._box):
            found = locate(state)
            if found is None:
                continue
            window, _ = found
            if any(c["hwnd"] == focus for c in window["controls"]):
                return self._control_node(locate, focus)
        return None

    def focused_name(self):
        node = self.focused()
        return None if node is None else (node.role, node.name)

    def wait_focus(self, role, name, timeout=5):
        return wait_until(lambda: self.focused_name() == (role, name), timeout,
                          message=lambda: "focus on %s %r (now %r)" % (role, name,
                                                                       self.focused_name()))

    def dialog_text(self, window):
        """The texts of a message box or dialog, joined by newlines."""
        win, _ = window._get()
        if win["class"] == "#32770":
            return win["message"]
        return "\n".join(c["text"] for c in win["controls"]
                         if c["class"].lower() == "static" and c["text"])

    # --- the lesson list ---

    def lesson_list_extents(self):
        """The open lesson list's place on the screen (x, y, width, height), or None."""
        lst = self.state().get("list")
        return tuple(lst["client"]) if lst else None

    def lesson_entry_extents(self, number):
        """Where lesson number's entry lies in the open list, or None while it is scrolled out
        of view. Entry n of the list is lesson n."""
        lst = self.state().get("list")
        if not lst or lst["item_height"] <= 0:
            return None
        x, y, w, h = lst["client"]
        row = number - 1 - lst["top"]
        item = lst["item_height"]
        if row < 0 or (row + 1) * item > h:
            return None
        return x, y + row * item, w, item

    def lesson_entry_above(self, number):
        """Whether the entry lies above the part of the open list in view (the list opens
        scrolled to the chosen entry)."""
        lst = self.state().get("list")
        return bool(lst) and number - 1 < lst["top"]

    # --- geometry ---

    def geometry(self, xid):
        """As xdesktop.geometry: the client area on the screen and the frame around it, for the
        top-level window that Wine shows in X window xid."""
        state = self.state()
        candidates = [state["main"], state.get("info")] + (state.get("boxes") or [])
        for window in candidates:
            if window and window["xid"] == xid:
                ox, oy, ow, oh = window["window"]
                cx, cy, cw, ch = window["client"]
                return {"x": cx, "y": cy, "width": cw, "height": ch,
                        "left": cx - ox, "top": cy - oy,
                        "right": ox + ow - cx - cw, "bottom": oy + oh - cy - ch}
        raise AssertionError("no window of the program is X window %d" % xid)
