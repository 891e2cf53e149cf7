"""Drive the installed teclandia on a private X display, the way a user at a Linux desktop does.

The tests run inside scripts/with-desktop.sh, which provides DISPLAY, DBUS_SESSION_BUS_ADDRESS,
XDG_RUNTIME_DIR, PULSE_SERVER and a null sink called "nullsink". They reach the program only
through what a user or an assistive tool can reach:

- input: xdotool (keys, text, mouse) and, where no window manager runs, a WM_DELETE_WINDOW
  message (what a title bar's close button sends);
- output: the accessibility tree (AT-SPI), the window geometry (xwininfo, xprop) and the sound
  recorded from the null sink's monitor; the exit code and stderr of the process.

Needs Debian's /usr/bin/python3 (python3-pyatspi), xdotool, x11-utils, xclip, pulseaudio-utils.
The program under test is named by TECLANDIA_APP (the installed binary).
"""

# One import for the tests: everything below, by its own name.
from a11y import *  # noqa: F401,F403
from expected import *  # noqa: F401,F403
from program import *  # noqa: F401,F403
from sound import *  # noqa: F401,F403
from waiting import *  # noqa: F401,F403
from xdesktop import *  # noqa: F401,F403
