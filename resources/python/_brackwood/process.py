"""Pipes in both directions: the launcher's as Python files, and a plugin's for the launcher to read."""

import contextlib
import functools
import io
import queue
import subprocess
import threading
import time


class _NativePipe(io.RawIOBase):
    def __init__(self, process, error_stream):
        self._next = functools.partial(process._read, error_stream)
        self._rest = b""

    def readable(self):
        return True

    def readinto(self, buffer):
        data = self._rest or self._next() or b""
        count = min(len(data), len(buffer))
        buffer[:count], self._rest = data[:count], data[count:]
        return count


def _text_pipe(name, error_stream):
    def pipe(self):
        if name not in vars(self):
            raw = io.BufferedReader(_NativePipe(self, error_stream))
            setattr(self, name, io.TextIOWrapper(raw, encoding="utf-8", errors="replace"))
        return getattr(self, name)

    return property(pipe)


def _wait(self, timeout=None):
    if timeout is not None:
        deadline = time.monotonic() + timeout
        while self.poll() is None:
            if time.monotonic() >= deadline:
                raise subprocess.TimeoutExpired(f"process {self.pid}", timeout)
            time.sleep(0.01)
    return self._wait()


Process.stdout = _text_pipe("_stdout", False)
Process.stderr = _text_pipe("_stderr", True)
Process.wait = _wait


class PipeReader:
    """Reads a plugin's pipe, text or binary, with a time-out: not every system can wait on one, so a thread does.

    The thread starts with the first read. Until then, the pipe is the plugin's.
    """

    _LINE_LIMIT = 65536

    def __init__(self, pipe):
        self._pipe = pipe
        self._ended = pipe is None
        # Bounded, so that a flooding game waits for the log.
        self._lines = queue.Queue(1000)
        self._thread = None

    def read(self, patience):
        """The next bytes: empty when none came in time, None at the end."""
        if self._ended:
            return None
        if self._thread is None:
            self._thread = threading.Thread(target=self._pump, name="plugin-process-pipe", daemon=True)
            self._thread.start()
        lines = []
        with contextlib.suppress(queue.Empty):
            lines.append(self._lines.get(timeout=patience))
            lines.extend(self._lines.get_nowait() for _ in range(self._lines.qsize()))
        self._ended = b"" in lines
        return b"".join(lines)

    def _pump(self):
        # One byte that is not text must not end the reading, or the game would block on a full pipe.
        with contextlib.suppress(AttributeError, ValueError):
            self._pipe.reconfigure(errors="replace")
        try:
            with contextlib.suppress(OSError, ValueError):
                while line := self._pipe.readline(self._LINE_LIMIT):
                    self._lines.put(line.encode(errors="replace") if isinstance(line, str) else line)
        finally:
            self._lines.put(b"")
