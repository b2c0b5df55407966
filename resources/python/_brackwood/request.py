"""A request's one answer, seen as the queue that holds it and the event that announces it."""

import queue


class AnswerQueue:
    def __init__(self, request):
        self._request = request

    def put(self, value, block=True, timeout=None):
        self._request.answer(value)

    put_nowait = put

    def get(self, block=True, timeout=None):
        if not self._request.wait(timeout if block else 0):
            raise queue.Empty
        return self._request.result()

    def get_nowait(self):
        return self.get(False)


class AnswerEvent:
    def __init__(self, request):
        self._request = request

    def set(self):
        if not self.is_set():
            self._request.answer(None)

    def is_set(self):
        return self._request.wait(0)

    def wait(self, timeout=None):
        return self._request.wait(timeout)
