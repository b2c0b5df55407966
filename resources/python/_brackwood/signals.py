"""The launcher's signals. PyQt cannot convert their arguments, so they are connected natively."""

import inspect

from PyQt6.QtCore import QObject, pyqtBoundSignal

from .objects import own_dict


def _fitted(slot):
    """As in PyQt, a slot may take fewer arguments than the signal has, or be another signal."""
    if isinstance(slot, pyqtBoundSignal):
        return slot.emit
    if not callable(slot):
        raise TypeError("A slot must be callable.")
    try:
        parameters = inspect.signature(slot).parameters.values()
    except ValueError:
        return slot
    if any(parameter.kind is parameter.VAR_POSITIONAL for parameter in parameters):
        return slot
    count = sum(parameter.kind <= parameter.POSITIONAL_OR_KEYWORD for parameter in parameters)
    return lambda *args: slot(*args[:count])


class Signal:
    def __init__(self, name, connect, emit):
        self.name = name
        self.connect = connect
        self.emit = emit

    def __get__(self, sender, owner=None):
        if sender is None:
            return self
        # Kept, since PyQt does not keep alive the object of a method that it is given, such as `emit`.
        return own_dict(sender).setdefault("__signals__", {}).setdefault(self.name, BoundSignal(self, sender))


class BoundSignal:
    def __init__(self, signal, sender):
        self._signal = signal
        self._sender = sender
        self._connections = []

    def connect(self, slot, type=None):
        """The slot runs on the GUI thread, or on the thread of the QObject whose method it is."""
        receiver = getattr(slot, "__self__", None)
        context = receiver if isinstance(receiver, QObject) else self._sender
        connection = self._signal.connect(self._sender, context, _fitted(slot), 0 if type is None else type.value)
        self._connections.append((slot, connection))
        return connection

    def disconnect(self, slot=None):
        """Takes a slot or what `connect` returned. Without either, ends every connection made from Python."""
        ended = [entry for entry in self._connections if slot is None or slot in entry]
        if not ended and slot is not None:
            raise TypeError(f"The slot is not connected to {self._signal.name}.")
        for entry in ended:
            self._connections.remove(entry)
            entry[1]()

    def emit(self, *args):
        self._signal.emit(self._sender, *args)

    __call__ = emit
