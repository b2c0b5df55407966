"""The launcher's plain structs, as dataclasses."""

import dataclasses


def make_record(module, name, fields, bases, frozen):
    def describe(initial, secret):
        return dataclasses.field(default_factory=initial or dataclasses.MISSING, repr=not secret)

    record = dataclasses.make_dataclass(
        name,
        [(field, object, describe(initial, secret)) for field, initial, secret in fields],
        bases=bases,
        frozen=frozen,
        namespace={"__module__": module.__name__, "__native_record__": True},
    )
    setattr(module, name, record)
    return record


def update_record(record, values):
    """Takes over a native edit. Unchanged values, and the lists and dicts themselves, stay the plugin's own objects."""
    for name, value in values.items():
        old = getattr(record, name)
        if old == value:
            continue
        if isinstance(old, list) and isinstance(value, list):
            old[:] = value
        elif isinstance(old, dict) and isinstance(value, dict):
            for key in old.keys() - value.keys():
                del old[key]
            old.update({key: item for key, item in value.items() if key not in old or old[key] != item})
        else:
            setattr(record, name, value)
