# Continues the module that src/python/bindings/settings_models.cpp defines.

import copy
import enum
import types
import typing
import uuid

_classes = {}
_KINDS = {str: "text", bool: "flag", int: "integer", list[str]: "text list", uuid.UUID: "uuid"}


def _members(annotation):
    """The types that a field may hold."""
    is_union = typing.get_origin(annotation) in (typing.Union, types.UnionType)
    return typing.get_args(annotation) if is_union else (annotation,)


def _derives(member, base):
    return isinstance(member, type) and issubclass(member, base)


def _allowed(member):
    """A Literal's or an Enum's values as they are stored, each with the form that an instance holds."""
    if typing.get_origin(member) is typing.Literal:
        return [(value, value) for value in typing.get_args(member)]
    return [(item.value, item) for item in member] if _derives(member, enum.Enum) else None


def _describe(annotation):
    """The field's kind, its choices, its nested model, and what makes a stored value the one that an instance holds."""
    members = [member for member in _members(annotation) if member is not types.NoneType]
    if None not in (groups := [_allowed(member) for member in members]):
        allowed = [pair for group in groups for pair in group]
        return "text", [value for value, _ in allowed], None, dict(allowed).get
    match members:
        case [model] if _derives(model, WarnExtraModel):
            return "table", None, model, model._from_valid
        case [member] if member in _KINDS:
            return _KINDS[member], None, None, member
    raise TypeError(f"A settings field cannot be of the type {annotation}.")


class WarnExtraModel:
    """A section of the settings. A subclass declares its fields as annotated attributes with defaults."""

    def __init_subclass__(cls, native=False):
        if native:
            return
        cls._builders, fields = {}, []
        for name, annotation in typing.get_type_hints(cls).items():
            kind, choices, nested, cls._builders[name] = _describe(annotation)
            fields.append((name, kind, getattr(cls, name), choices, types.NoneType in _members(annotation), nested))
        _declare(cls, fields)

    def __init__(self, **values):
        vars(self).update(vars(self._from_valid(_validate(type(self), values))))

    @classmethod
    def _from_valid(cls, values):
        section = cls.__new__(cls)
        for name, value in values.items():
            build = cls._builders.get(name)
            setattr(section, name, build(value) if build and value is not None else value)
        return section

    @classmethod
    def model_validate(cls, values):
        return values if isinstance(values, cls) else cls._from_valid(_validate(cls, values))

    def model_dump(self):
        return {
            name: value.model_dump() if isinstance(value, WarnExtraModel) else copy.deepcopy(value)
            for name, value in vars(self).items()
        }

    def model_copy(self, *, update=None, deep=True):
        section = copy.deepcopy(self)
        vars(section).update(update or {})
        return section

    def keys(self):
        return vars(self).keys()

    def __getitem__(self, name):
        return vars(self)[name]

    def __eq__(self, other):
        return type(other) is type(self) and vars(other) == vars(self)

    def __repr__(self):
        return f"{type(self).__name__}({', '.join(f'{name}={value!r}' for name, value in vars(self).items())})"


def _launcher_model(name, uuid_fields):
    members = {"__module__": __name__, "_builders": dict.fromkeys(uuid_fields, uuid.UUID)}
    model = globals()[name] = type(name, (WarnExtraModel,), members, native=True)
    return model
