"""Imports the modules that the launcher defines in C++."""

import importlib
import logging
import sys
from importlib.machinery import ModuleSpec
from pathlib import Path

_ROOT = Path(__file__).parent.parent
_not_imported = []


class _Importer:
    def __init__(self, names, define):
        self._names = names
        self._define = define
        self._packages = {name[:end] for name in names for end, letter in enumerate(name) if letter == "."}

    def find_spec(self, name, path=None, target=None):
        if name not in self._names and name not in self._packages:
            return None
        folder = _ROOT.joinpath(*name.split("."))
        if (folder / "__init__.py").is_file():
            return None
        spec = ModuleSpec(name, self, origin="built-in")
        if name in self._packages:
            spec.submodule_search_locations = [str(folder)]
        return spec

    def create_module(self, spec):
        return None

    def exec_module(self, module):
        self._define(module)


def install(names, define):
    sys.meta_path.insert(0, _Importer(names, define))
    _not_imported.extend(sorted(names, reverse=True))


def import_all():
    while _not_imported:
        name = _not_imported.pop()
        try:
            importlib.import_module(name)
        except Exception:
            logging.getLogger("Launcher.Main").exception("Failed to import %s.", name)


def run_source(module):
    path = _ROOT.joinpath(*module.__name__.split(".")).with_suffix(".py")
    exec(compile(path.read_bytes(), path, "exec"), vars(module))
