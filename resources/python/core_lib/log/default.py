"""The launcher's console line and log capture, as handlers for Python's `logging`."""

import logging
import sys


class _ConsoleFormatter(logging.Formatter):
    def format(self, record):
        return _console_line(record, super().format(record))


def get_colorful_handler():
    handler = logging.StreamHandler(sys.stdout)
    handler.setFormatter(_ConsoleFormatter())
    return handler


class LogCaptureHandler(LogCapture, logging.Handler):
    def __init__(self, max_messages=5000):
        LogCapture.__init__(self, max_messages)
        logging.Handler.__init__(self)

    def createLock(self):
        # The capture has its own, which it lets go before a receiver runs.
        self.lock = None

    def emit(self, record):
        try:
            self._keep(record, self.format(record))
        except Exception:
            self.handleError(record)
