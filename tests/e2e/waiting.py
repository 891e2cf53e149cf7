"""Polling for what the program does asynchronously."""

import time



class ProgramEnded(AssertionError):
    """Raised by a wait that can never succeed: the program is gone."""


def wait_until(predicate, timeout=10.0, interval=0.05, message="condition"):
    """Polls predicate until it returns a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = predicate()
        except ProgramEnded:
            raise
        except Exception as exc:  # the tree may be changing under us: try again
            last = exc
        else:
            if last:
                return last
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s (last: %r)"
                                 % (timeout, message, last))
        time.sleep(interval)
