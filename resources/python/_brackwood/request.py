"""A request's answers, seen as the queue that holds them and the event that announces them."""

import queue


class AnswerQueue:
    """First in, first out. A question's queue holds one answer and refuses a second at once, waiting for no room,
    since the GUI thread answers questions."""

    def __init__(self, request):
        self._request = request

    def put(self, value, block=True, timeout=None):
        if not self._request._put(value):
            raise queue.Full

    def put_nowait(self, value):
        self.put(value, False)

    def get(self, block=True, timeout=None):
        found, value = self._request._take(timeout if block else 0)
        if not found:
            raise queue.Empty
        return value

    def get_nowait(self):
        return self.get(False)


class AnswerEvent:
    def __init__(self, request):
        self._request = request

    def set(self):
        self._request._set()

    def is_set(self):
        return self._request._is_set()

    def wait(self, timeout=None):
        return self._request.wait(timeout)
