#!/usr/bin/env python3
"""Checks the main window's layout, as read from the accessibility tree, against the 96-dpi design
scaled by a whole factor.

    check_layout.py --factor F --extents TREE.json --window X,Y,WIDTH,HEIGHT [--screenshot SHOT.png]

TREE.json is the output of accessible_extents.py; X,Y,WIDTH,HEIGHT is the client area of the
window on the X screen in device pixels (from xwininfo). The toolkit may report extents in device
pixels or in device-independent pixels: both are turned into device pixels through the ratio of
the window's device width to its reported width. With --screenshot, the typing fields are also
looked for in the pixels of a screenshot of the whole screen.

Every failure is printed; the exit status is 1 when there was any.
"""
import argparse
import json
import subprocess
import sys

WINDOW_TITLE = "TECLANDIA"
CLIENT_SIZE = (649, 374)
PROMPT = "CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"

# The 96-dpi design: (left, top, width, height) in client coordinates.
TYPING_FIELDS = [(88, 64 + 32 * line, 465, 26) for line in range(5)]
FIXED_CONTROLS = {
    "ComboBox1": (16, 24, 60, 21),
    "Button1": (400, 280, 97, 41),
    "Button2": (536, 280, 97, 41),
    "StatusBar1": (0, 349, 649, 25),
}
# Labels size themselves to their text: their left and top edges are fixed; the size of the
# prompt is that of its design text in a face with Arial's metrics, the height of the web address
# that of one line of its font.
LABEL_PROMPT = (96, 24, 409, 18)
LABEL_ADDRESS_TOP_LEFT = (184, 240)
LABEL_ADDRESS_HEIGHT = 19
TEXT_SLACK = 3  # design pixels a text-sized extent may differ by (hinting, substitute faces)


class Checker:
    def __init__(self, factor):
        self.factor = factor
        self.failures = []

    def fail(self, message):
        self.failures.append(message)

    def expect_rect(self, what, actual, design, slack=(0, 0, 0, 0)):
        expected = tuple(self.factor * value for value in design)
        for index, axis in enumerate(("left", "top", "width", "height")):
            allowed = self.factor * slack[index]
            if abs(actual[index] - expected[index]) > allowed:
                self.fail("%s: %s is %d device pixels, expected %d%s (design %s at %dx)"
                          % (what, axis, actual[index], expected[index],
                             " +-%d" % allowed if allowed else "", design, self.factor))


def load_tree(path):
    with open(path, encoding="utf-8") as stream:
        nodes = json.load(stream)["nodes"]
    # Give each node its parent, from the depth-first order with depths.
    stack = []
    for node in nodes:
        while stack and stack[-1]["depth"] >= node["depth"]:
            stack.pop()
        node["parent"] = stack[-1] if stack else None
        stack.append(node)
    return nodes


def find_window(nodes):
    windows = [n for n in nodes if n["depth"] == 1 and n["name"] == WINDOW_TITLE]
    return windows[0] if len(windows) == 1 else None


def to_device(node, window, ratio):
    """The node's extents relative to the window's client area, in device pixels."""
    return (round((node["x"] - window["x"]) * ratio), round((node["y"] - window["y"]) * ratio),
            round(node["width"] * ratio), round(node["height"] * ratio))


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1]
            and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def overlap(a, b):
    return (a[0] < b[0] + b[2] and b[0] < a[0] + a[2]
            and a[1] < b[1] + b[3] and b[1] < a[1] + a[3])


def read_screenshot(path):
    """The screenshot as (width, height, RGB bytes), through ImageMagick's PPM output."""
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("unexpected PPM header %r" % fields)
    return int(fields[1]), int(fields[2]), data[position + 1:]


def check_fields_in_pixels(checker, screenshot, origin):
    """Each typing field's light entry area must start and end at its scaled design edges on the
    screen (within its frame's width), not at the 1x edges."""
    width, _, pixels = screenshot

    def is_entry_background(x, y):
        offset = 3 * ((origin[1] + y) * width + origin[0] + x)
        return min(pixels[offset:offset + 3]) >= 245

    f = checker.factor
    frame = 3 * f  # border and margin of a field, in device pixels
    for line, (left, top, field_width, height) in enumerate(TYPING_FIELDS, start=1):
        y = f * top + f * height // 2
        left_edge, right_edge = f * left, f * (left + field_width)
        first = next((x for x in range(left_edge - frame, right_edge)
                      if is_entry_background(x, y)), None)
        last = next((x for x in range(right_edge + frame, left_edge, -1)
                     if is_entry_background(x, y)), None)
        if first is None or not left_edge <= first <= left_edge + frame:
            checker.fail("screenshot: typing field %d's entry area starts at x=%s, expected %d..%d"
                         % (line, first, left_edge, left_edge + frame))
        if last is None or not right_edge - frame <= last < right_edge:
            checker.fail("screenshot: typing field %d's entry area ends at x=%s, expected %d..%d"
                         % (line, last, right_edge - frame, right_edge - 1))


def check_prompt_in_pixels(checker, screenshot, origin):
    """The prompt's navy text must be painted at the scaled size: its ink spans the scaled design
    width, with capitals about three quarters of the scaled font height tall."""
    width, _, pixels = screenshot
    f = checker.factor
    left, top, text_width, height = LABEL_PROMPT
    xs, ys = [], []
    for y in range(f * top, f * (top + height)):
        for x in range(f * (left - 4), f * (left + text_width + 8)):
            offset = 3 * ((origin[1] + y) * width + origin[0] + x)
            red, green, blue = pixels[offset:offset + 3]
            if blue >= 96 and red <= 64 and green <= 64:
                xs.append(x)
                ys.append(y)
    if not xs:
        checker.fail("screenshot: no navy prompt text where the prompt should be")
        return
    ink_width, ink_height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    if not f * left <= min(xs) <= f * (left + 2):
        checker.fail("screenshot: prompt text starts at x=%d, expected %d..%d"
                     % (min(xs), f * left, f * (left + 2)))
    if abs(ink_width - f * text_width) > f * (TEXT_SLACK + 2):
        checker.fail("screenshot: prompt text is %d pixels wide, expected about %d"
                     % (ink_width, f * text_width))
    # Capitals of a 16-pixel Arial are 11 to 12 pixels tall ("Ã" a little more).
    if not f * 11 <= ink_height <= f * 16:
        checker.fail("screenshot: prompt text is %d pixels tall, expected %d..%d"
                     % (ink_height, f * 11, f * 16))


def check(nodes, factor, window_box, screenshot):
    checker = Checker(factor)
    window = find_window(nodes)
    if window is None:
        checker.fail("no single top-level object named %r in the tree" % WINDOW_TITLE)
        return checker.failures

    device_size = window_box[2:]
    expected_size = (factor * CLIENT_SIZE[0], factor * CLIENT_SIZE[1])
    if tuple(device_size) != expected_size:
        checker.fail("window client area is %dx%d device pixels, expected %dx%d"
                     % (device_size + expected_size))
    if window["width"] <= 0 or window["height"] <= 0:
        checker.fail("the window reports no size")
        return checker.failures
    ratio = device_size[0] / window["width"]
    if abs(device_size[1] / window["height"] - ratio) > 0.01:
        checker.fail("the window's reported size %dx%d is not a uniform scale of %dx%d"
                     % (window["width"], window["height"], *device_size))

    controls = [n for n in nodes if n["parent"] is window]
    by_role = {}
    for node in controls:
        by_role.setdefault(node["role"], []).append(node)

    def single(role, name=None):
        found = [n for n in by_role.get(role, []) if name is None or n["name"] == name]
        if len(found) != 1:
            checker.fail("expected one %s%s in the window, found %d"
                         % (role, " named %r" % name if name else "", len(found)))
            return None
        return found[0]

    checked = {}
    fields = sorted(by_role.get("text", []), key=lambda n: n["y"])
    if len(fields) != len(TYPING_FIELDS):
        checker.fail("expected %d typing fields, found %d" % (len(TYPING_FIELDS), len(fields)))
    else:
        for line, (node, design) in enumerate(zip(fields, TYPING_FIELDS), start=1):
            checked["Edit%d" % line] = (node, design, (0, 0, 0, 0))

    for name, role, accessible_name in (("ComboBox1", "combo box", None),
                                        ("Button1", "push button", "Sair"),
                                        ("Button2", "push button", "Informações"),
                                        ("StatusBar1", "status bar", None)):
        node = single(role, accessible_name)
        if node is not None:
            checked[name] = (node, FIXED_CONTROLS[name], (0, 0, 0, 0))

    prompt = single("label", PROMPT)
    if prompt is not None:
        checked["Label2"] = (prompt, LABEL_PROMPT, (0, 0, TEXT_SLACK, TEXT_SLACK))
    others = [n for n in by_role.get("label", []) if n["name"] != PROMPT]
    if len(others) != 1:
        checker.fail("expected one label besides the prompt at start, found %d" % len(others))
    else:
        address = others[0]
        width = round(address["width"] * ratio / factor)
        checked["Label3"] = (address, LABEL_ADDRESS_TOP_LEFT + (width, LABEL_ADDRESS_HEIGHT),
                             (0, 0, 0, TEXT_SLACK))
        if not address["name"]:
            checker.fail("Label3 shows no text")

    client = (0, 0) + tuple(device_size)
    boxes = {}
    for name, (node, design, slack) in checked.items():
        box = to_device(node, window, ratio)
        boxes[name] = box
        checker.expect_rect(name, box, design, slack)
        if not inside(box, client):
            checker.fail("%s at %s is clipped by the window's client area %s" % (name, box, client))
        for child in (n for n in nodes if n["parent"] is node and n["width"] > 0):
            child_box = to_device(child, window, ratio)
            if not inside(child_box, box):
                checker.fail("%s: its part %r at %s is clipped by %s"
                             % (name, child["name"] or child["role"], child_box, box))
    names = sorted(boxes)
    for index, first in enumerate(names):
        for second in names[index + 1:]:
            if overlap(boxes[first], boxes[second]):
                checker.fail("%s %s and %s %s overlap"
                             % (first, boxes[first], second, boxes[second]))

    if screenshot is not None:
        check_fields_in_pixels(checker, screenshot, window_box[:2])
        check_prompt_in_pixels(checker, screenshot, window_box[:2])
    return checker.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--factor", type=int, required=True)
    parser.add_argument("--extents", required=True)
    parser.add_argument("--window", required=True, help="X,Y,WIDTH,HEIGHT in device pixels")
    parser.add_argument("--screenshot")
    arguments = parser.parse_args()
    window_box = tuple(int(value) for value in arguments.window.split(","))
    screenshot = read_screenshot(arguments.screenshot) if arguments.screenshot else None
    failures = check(load_tree(arguments.extents), arguments.factor, window_box, screenshot)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("layout at %dx matches the design" % arguments.factor)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
