"""Sends Python's log records, and the exceptions that nothing catches, to the launcher's log."""

import logging
import sys
import threading


class _Bridge(logging.Handler):
    def __init__(self, write):
        super().__init__()
        self._write = write

    def createLock(self):
        # The launcher's handlers have their own locks, and may call a plugin's slot.
        self.lock = None

    def emit(self, record):
        try:
            line = self.format(record).encode(errors="backslashreplace").decode()
            self._write(record.name, record.levelno, str(record.levelname), line)
        except Exception:
            self.handleError(record)


def _log_uncaught(kind, error, trace):
    logging.getLogger("Launcher.Main").error("Unhandled exception in a plugin.", exc_info=(kind, error, trace))


def _log_thread_failure(failure):
    if failure.exc_type is not SystemExit:
        _log_uncaught(failure.exc_type, failure.exc_value, failure.exc_traceback)


def install(write, debug):
    root = logging.getLogger()
    root.setLevel(logging.DEBUG if debug else logging.INFO)
    if not any(isinstance(handler, _Bridge) for handler in root.handlers):
        root.addHandler(_Bridge(write))
    # Without a hook, PyQt aborts the process when a slot raises.
    sys.excepthook = _log_uncaught
    threading.excepthook = _log_thread_failure
