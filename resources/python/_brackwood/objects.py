"""What every wrapper of a launcher object has: an attribute table, and the rules for changing it."""

import functools
import inspect
import weakref
from collections.abc import MutableMapping

live_wrappers = weakref.WeakValueDictionary()

_INTERNAL = ("__native__", "__patchable__", "__signals__", "__sections__", "__given__")


class PatchRefused(AttributeError):
    """The launcher's own code would not see the change."""

    def __init__(self, target, name):
        super().__init__(f"{type(target).__name__}.{name} cannot be patched: the launcher would not see the change.")


class Field:
    """An entry of the attribute table whose value lives in the native object."""

    def __init__(self, name, read, write):
        self._name = name
        self._read = read
        self._write = write

    def __get__(self, instance, owner=None):
        return self if instance is None else self._read(instance)

    def __set__(self, instance, value):
        if self._write is None:
            raise PatchRefused(instance, self._name)
        self._write(instance, value)

    def __delete__(self, instance):
        raise PatchRefused(instance, self._name)


class _GivenValue(Field):
    """A field that reads back the very value that it was given, such as a `Path`, while the launcher keeps its text.

    Once the launcher's own value has changed since, that is what it reads.
    """

    def __init__(self, field):
        self._field = field
        self._name = field._name

    def __get__(self, instance, owner=None):
        if instance is None:
            return self
        current = self._field.__get__(instance)
        kept = own_dict(instance).get("__given__", {}).get(self._name)
        return kept[1] if kept is not None and kept[0] == current else current

    def __set__(self, instance, value):
        self._field.__set__(instance, value)
        own_dict(instance).setdefault("__given__", {})[self._name] = (self._field.__get__(instance), value)


def keep_given_values(kind, renamed, normalised=()):
    """Makes each field that the constructor fills a `_GivenValue`, for what the constructor is given too.

    A parameter fills the field of its own name, or the one that `renamed` gives. The `normalised` ones keep what the
    constructor made of their values instead.
    """
    construct = kind.__init__
    signature = inspect.signature(construct)
    parameters = {
        name: renamed.get(name, name) for name in list(signature.parameters)[1:] if name not in normalised
    }
    for field in parameters.values():
        setattr(kind, field, _GivenValue(vars(kind)[field]))

    @functools.wraps(construct)
    def __init__(self, *args, **kwargs):
        construct(self, *args, **kwargs)
        for name, value in signature.bind(self, *args, **kwargs).arguments.items():
            if name in parameters and value is not None:
                setattr(self, parameters[name], value)

    kind.__init__ = __init__


class _Table(MutableMapping):
    """`vars()` of a wrapper: its fields, read when asked for, and whatever plugins have set."""

    def __init__(self, owner):
        self._owner = owner
        self._fields = [
            name for kind in type(owner).__mro__ for name, member in vars(kind).items() if isinstance(member, Field)
        ]

    def __iter__(self):
        return iter(self._fields + [name for name in own_dict(self._owner) if name not in _INTERNAL])

    def __len__(self):
        return sum(1 for _ in self)

    def __contains__(self, name):
        return name in iter(self)

    def __getitem__(self, name):
        if name not in self:
            raise KeyError(name)
        return getattr(self._owner, name)

    def __setitem__(self, name, value):
        setattr(self._owner, name, value)

    def __delitem__(self, name):
        delattr(self._owner, name)


class _WithDict:
    pass


def own_dict(wrapper):
    return vars(_WithDict)["__dict__"].__get__(wrapper)


class NativeObject(_WithDict):
    __dict__ = property(_Table)

    def __setattr__(self, name, value):
        switch = own_dict(self).get("__patchable__", {}).get(name)
        if switch is None and _is_fixed(self.__bound_class__, name):
            raise PatchRefused(self, name)
        if switch is not None:
            switch(True)
        super().__setattr__(name, value)

    def __delattr__(self, name):
        super().__delattr__(name)
        switch = own_dict(self).get("__patchable__", {}).get(name)
        if switch is not None:
            switch(False)


def _is_fixed(kind, name):
    """Whether the class has something of that name which an assignment would not really change."""
    if not hasattr(kind, name):
        return False
    member = inspect.getattr_static(kind, name, None)
    return member.fset is None if isinstance(member, property) else not inspect.isdatadescriptor(member)


def _not_constructible(self, *args, **kwargs):
    raise TypeError(f"Only the launcher makes a {type(self).__name__}.")


def make_class(module, path, base):
    bases = (base,) if base and issubclass(base, NativeObject) else (NativeObject, base) if base else (NativeObject,)
    *outer, name = path.split(".")
    members = {"__module__": module.__name__, "__qualname__": path, "__init__": _not_constructible}
    kind = type(bases[-1])(name, bases, members)
    kind.__bound_class__ = kind
    setattr(getattr(module, outer[0]) if outer else module, name, kind)
    return kind


def set_qt_constructor(kind, create):
    """PyQt cannot point an existing wrapper at an object, so the object is made before `__init__` runs.

    A subclass with an `__init__` of its own therefore gets an object made without arguments where
    the constructor allows that, and then the parent that it passes up.
    """
    signature = inspect.signature(create)
    needs_arguments = any(each.default is each.empty for each in list(signature.parameters.values())[1:])

    def __new__(cls, *args, **kwargs):
        if cls.__init__ is __init__ or needs_arguments:
            return create(cls, *args, **kwargs)
        return create(cls)

    def __init__(self, *args, **kwargs):
        parent = signature.bind(self, *args, **kwargs).arguments.get("parent")
        if parent is not None and self.parent() is None:
            self.setParent(parent)

    __init__.__signature__ = signature
    kind.__new__ = staticmethod(__new__)
    kind.__init__ = __init__
