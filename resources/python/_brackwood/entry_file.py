"""Imports a plugin's entry file."""

import sys
from importlib.util import module_from_spec


def _family(name):
    return {key: module for key, module in sys.modules.copy().items() if key == name or key.startswith(name + ".")}


def import_entry(spec, function_name):
    """Runs the file and returns its entry function. A failure leaves its part of the module table as it was."""
    before = _family(spec.name)
    try:
        module = sys.modules[spec.name] = module_from_spec(spec)
        spec.loader.exec_module(module)
        entry = getattr(module, function_name, None)
        if not callable(entry):
            raise ValueError(f'Plugin entry "{function_name}" is missing or is not callable.')
        return entry
    except BaseException:
        for name in _family(spec.name):
            del sys.modules[name]
        sys.modules.update(before)
        raise
