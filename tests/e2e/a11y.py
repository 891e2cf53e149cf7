"""The program as an assistive tool sees it: its accessibility tree over AT-SPI."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

from expected import (ELAPSED_LABEL_AT, MODEL_LABEL_AT, RATE_LABEL_AT,  # noqa: E402
                      WINDOW_TITLE)
from waiting import wait_until  # noqa: E402

Atspi.set_timeout(5000, 15000)


def _state_names(acc):
    names = set()
    ss = acc.getState()
    for st in ss.getStates():
        names.add(pyatspi.stateToString(st).replace(" ", "-"))
    return names


# The roles whose display name at-spi2-core changed, by their constant, under the name they had
# before (at-spi2-core 2.56 shows a push button as "button"), so the tests read one name on both.
_ROLE_NAMES = {Atspi.Role.PUSH_BUTTON: "push button"}


def role_of(acc):
    role = acc.get_role()
    return _ROLE_NAMES.get(role) or Atspi.role_get_name(role)


class Node:
    """One accessible object; every property is read afresh from the program."""

    def __init__(self, acc):
        self.acc = acc

    def _fresh(self):
        try:
            self.acc.clear_cache()
        except Exception:
            pass
        return self.acc

    @property
    def role(self):
        return role_of(self._fresh())

    @property
    def name(self):
        return self._fresh().name or ""

    @property
    def description(self):
        return self._fresh().description or ""

    @property
    def states(self):
        return _state_names(self._fresh())

    @property
    def text(self):
        t = self._fresh().queryText()
        return t.getText(0, -1)

    @property
    def selection(self):
        """The selected text as (start, end) offsets, or None when nothing is selected."""
        t = self._fresh().queryText()
        if t.getNSelections() == 0:
            return None
        return tuple(t.getSelection(0))

    @property
    def char_count(self):
        return self._fresh().queryText().characterCount

    def extents(self):
        e = self._fresh().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def focused(self):
        return "focused" in self.states

    @property
    def enabled(self):
        return "enabled" in self.states

    def children(self):
        acc = self._fresh()
        return [Node(acc.getChildAtIndex(i)) for i in range(acc.childCount)]

    def walk(self):
        """This node and those below it, depth first; the entries of a list are left out."""
        stack = [self]
        while stack:
            node = stack.pop(0)
            yield node
            try:
                if node.role == "list":
                    continue
                stack[0:0] = node.children()
            except Exception:
                continue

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


class A11y:
    """The accessibility view of one process."""

    def __init__(self, pid, timeout=20):
        self.pid = pid
        self.app = wait_until(self._find_app, timeout, 0.2, "the program on the accessibility bus")
        self._fields = {}
        self._list = None  # the selector's list, found once

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.pid:
                return Node(app)
        return None

    def windows(self):
        return [w for w in self.app.children() if w.showing]

    def window(self, title):
        for w in self.app.children():
            if w.name == title and w.showing:
                return w
        return None

    def main(self, timeout=10):
        return wait_until(lambda: self.window(WINDOW_TITLE), timeout,
                          message="main window in the tree")

    def field(self, n):
        if n not in self._fields:
            self._fields[n] = self.main().find("text", "Linha %d" % n)
        return self._fields[n]

    def field_texts(self):
        return [self.field(n).text for n in range(1, 6)]

    def button(self, name):
        return self.main().find("push button", name)

    def combo(self):
        return self.main().find("combo box")

    def label_at(self, x, y, tolerance=3):
        """The label whose top-left corner lies at client point (x, y) of the main window."""
        main = self.main()
        ox, oy, _, _ = main.extents()
        for node in main.children():
            if node.role != "label":
                continue
            lx, ly, _, _ = node.extents()
            if abs(lx - ox - x) <= tolerance and abs(ly - oy - y) <= tolerance:
                return node
        return None

    def status_panels(self):
        bar = self.main().find("status bar")
        return [p.name for p in bar.children()]

    def status_message(self):
        return self.status_panels()[1]

    def model_line(self):
        return self.label_at(*MODEL_LABEL_AT).name

    def spoken(self, control):
        """What a screen reader reads for the "selector" or the "model line": (name, description)."""
        node = self.combo() if control == "selector" else self.label_at(*MODEL_LABEL_AT)
        return node.name, node.description

    def result(self):
        """(elapsed text, rate text, shown) of the result row; (None, None, False) while hidden
        (a hidden label has no place on the screen)."""
        elapsed = self.label_at(*ELAPSED_LABEL_AT)
        rate = self.label_at(*RATE_LABEL_AT)
        if elapsed is None or rate is None:
            return None, None, False
        return elapsed.name, rate.name, elapsed.showing and rate.showing

    def _lesson_list(self):
        if self._list is None:
            lists = [c for c in self.combo().children() if c.role == "list"]
            self._list = lists[0] if lists else None
        return self._list if self._list is not None and "showing" in self._list.states else None

    def lesson_list_extents(self):
        """The open lesson list's place on the screen (x, y, width, height), or None."""
        lst = self._lesson_list()
        return lst.extents() if lst is not None else None

    def lesson_entry_extents(self, number):
        """Where lesson number's entry lies in the open list, or None while it is not wholly in
        view."""
        lst = self._lesson_list()
        if lst is None:
            return None
        item = [c for c in lst.children() if c.name == str(number)][0]
        x, y, w, h = item.extents()
        if not w or y < lst.extents()[1] or y + h > lst.extents()[1] + lst.extents()[3]:
            return None
        return x, y, w, h

    def lesson_entry_above(self, number):
        """Whether the entry lies above the part of the open list in view (Qt's list opens at its
        top: never)."""
        return False

    def result_captions_showing(self):
        main = self.main()
        caps = [main.find("label", "TEMPO:"), main.find("label", "TOQUES POR SEGUNDO")]
        return [c.showing for c in caps]

    def focused(self):
        """The focused object of the program, searched in its showing windows, or None."""
        for w in self.windows():
            for node in w.walk():
                try:
                    if node.focused:
                        return node
                except Exception:
                    continue
        return None

    def focused_name(self):
        node = self.focused()
        return None if node is None else (node.role, node.name)

    def wait_focus(self, role, name, timeout=5):
        return wait_until(lambda: self.focused_name() == (role, name), timeout,
                          message=lambda: "focus on %s %r (now %r)" % (role, name,
                                                                       self.focused_name()))

    def dialog_text(self, window):
        """The labels of a message box or dialog, joined by newlines."""
        return "\n".join(n.name for n in window.walk() if n.role == "label" and n.name)
