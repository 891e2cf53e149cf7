#!/usr/bin/python3
"""Prints, as JSON, the showing objects of a running program's accessibility (AT-SPI) tree with
their on-screen extents.

    /usr/bin/python3 accessible_extents.py PID [--wait SECONDS]

The program is found by its process id. It must share the session bus (DBUS_SESSION_BUS_ADDRESS)
with this reader, and a Qt program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
Output: {"pid": ..., "nodes": [{"depth", "role", "name", "x", "y", "width", "height"}, ...]},
extents in screen coordinates as the toolkit reports them, parents before their children.
Exit status: 0 found, 2 not found in time, 3 no accessibility bus or no pyatspi.
"""
import argparse
import json
import os
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    # The role names the end-to-end tests read, the same on every at-spi2-core.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                    os.pardir, "tests", "e2e"))
    from a11y import role_of
except Exception as error:
    sys.stderr.write("accessible_extents: no AT-SPI bindings (%s); install python3-pyatspi "
                     "and run /usr/bin/python3\n" % error)
    sys.exit(3)


def find_application(pid, wait):
    deadline = time.monotonic() + wait
    while True:
        try:
            desktop = Atspi.get_desktop(0)
            count = desktop.get_child_count()
        except Exception as error:
            sys.stderr.write("accessible_extents: accessibility bus unreachable: %s\n" % error)
            sys.exit(3)
        for index in range(count):
            try:
                application = desktop.get_child_at_index(index)
                if application is not None and application.get_process_id() == pid:
                    # A window that is still being mapped has no children yet.
                    if application.get_child_count() > 0:
                        return application
            except Exception:
                continue
        if time.monotonic() >= deadline:
            sys.stderr.write("accessible_extents: no application with pid %d\n" % pid)
            sys.exit(2)
        time.sleep(0.2)


def walk(node, depth, out):
    try:
        role = role_of(node)
        name = node.get_name() or ""
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
        children = node.get_child_count()
    except Exception:
        return
    if depth > 0 and not showing:
        return
    entry = {"depth": depth, "role": role, "name": name}
    try:
        box = node.get_extents(Atspi.CoordType.SCREEN)
        entry.update(x=box.x, y=box.y, width=box.width, height=box.height)
    except Exception:
        pass
    out.append(entry)
    for index in range(children):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pid", type=int)
    parser.add_argument("--wait", type=float, default=10.0)
    arguments = parser.parse_args()
    Atspi.set_timeout(3000, 10000)
    application = find_application(arguments.pid, arguments.wait)
    nodes = []
    walk(application, 0, nodes)
    json.dump({"pid": arguments.pid, "nodes": nodes}, sys.stdout, ensure_ascii=False, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
