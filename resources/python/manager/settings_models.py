# Continues the module that src/python/bindings/settings_models.cpp defines.

import copy
import typing
import uuid

_classes = {}
_KINDS = {str: "text", bool: "flag", int: "integer", list[str]: "text list", uuid.UUID | None: "uuid"}


def _describe(model, name, annotation):
    default = getattr(model, name)
    if typing.get_origin(annotation) is typing.Literal:
        return name, "text", default, typing.get_args(annotation)
    if annotation not in _KINDS:
        raise TypeError(f"A settings field cannot be of the type {annotation}.")
    return name, _KINDS[annotation], default, ()


class WarnExtraModel:
    """A section of the settings. A subclass declares its fields as annotated attributes with defaults."""

    def __init_subclass__(cls, native=False):
        if not native:
            _declare(cls, [_describe(cls, *field) for field in typing.get_type_hints(cls).items()])

    def __init__(self, **values):
        vars(self).update(vars(self._from_valid(_validate(type(self), values))))

    @classmethod
    def _from_valid(cls, values):
        section = cls.__new__(cls)
        for name, value in values.items():
            setattr(section, name, uuid.UUID(value) if value and name in cls._uuid_fields else value)
        return section

    @classmethod
    def model_validate(cls, values):
        return values if isinstance(values, cls) else cls._from_valid(_validate(cls, values))

    def model_dump(self):
        return copy.deepcopy(vars(self))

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


def _launcher_model(name):
    model = globals()[name] = type(name, (WarnExtraModel,), {"__module__": __name__}, native=True)
    return model
