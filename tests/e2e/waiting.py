"""Polling for what the program does asynchronously."""

import time


class ProgramEnded(AssertionError):
    """Raised by a wait that can never succeed: the program is gone."""


def wait_until(predicate, timeout=10.0, interval=0.05, message="condition", hold=0.0):
    """Polls predicate until it returns a true value, which is returned; fails after timeout.
    With hold, the value must stay true for that many seconds: a state the program only passes
    through does not count. message names what was awaited: a text, or a callable that writes it
    when the wait fails (so that it can tell the state at that moment)."""
    deadline = time.monotonic() + timeout
    last = None
    true_since = None
    while True:
        try:
            last = predicate()
        except ProgramEnded:
            raise
        except Exception as exc:  # the tree may be changing under us: try again
            last = exc
            true_since = None
        else:
            if not last:
                true_since = None
            else:
                now = time.monotonic()
                true_since = now if true_since is None else true_since
                if now - true_since >= hold:
                    return last
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s (last: %r)"
                                 % (timeout, _describe(message), last))
        time.sleep(interval)


def _describe(message):
    if not callable(message):
        return message
    try:
        return message()
    except Exception as exc:  # the state it reads may be gone by now
        return "(what was awaited could not be described: %r)" % (exc,)
