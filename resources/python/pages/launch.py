from collections.abc import Sequence


class StoredLines(Sequence):
    """The (type, message) pairs of a log window, oldest first. It follows the window, and cannot be changed."""

    def __init__(self, window):
        self._window = window

    def __len__(self):
        return _line_count(self._window)

    def __getitem__(self, index):
        position = range(len(self))[index]
        if isinstance(position, range):
            return [_line_at(self._window, each) for each in position]
        return _line_at(self._window, position)

    def __iter__(self):
        return iter(_copy_lines(self._window))

    def __eq__(self, other):
        return isinstance(other, Sequence) and list(self) == list(other)

    def __repr__(self):
        return repr(list(self))
