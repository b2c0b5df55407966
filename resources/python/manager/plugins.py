# Continues the module that src/python/bindings/plugin_manager.cpp defines: the context, the attribute walk and patches.

import dataclasses
import functools
import logging
from collections.abc import Callable
from pathlib import Path
from typing import Any, Protocol

from PyQt6 import sip

from _brackwood.objects import NativeObject, PatchRefused


class GetInstance(Protocol):
    def __call__(self, address: str, allow_private: bool = True) -> Any: ...


@dataclasses.dataclass(frozen=True)
class PluginPatch:
    replace: Callable[[str, str, Callable], Callable[[], None]]
    set: Callable[[str, str, Any], Callable[[], None]]
    wrap: Callable[[str, str, Callable], Callable[[], None]]


@dataclasses.dataclass(frozen=True)
class PluginContext:
    api_version: str
    plugin_id: str
    plugin_dir: Path
    data_dir: Path
    logger: logging.Logger
    get_api: Callable[[str], Callable]
    get_instance: GetInstance
    show_info: Callable[[str], None]
    show_error: Callable[[str], None]
    on_cleanup: Callable[[Callable[[], None]], None]
    override_api: Callable[[str, Callable], Callable[[], None]]
    patch: PluginPatch


class PluginAccessDenied(AttributeError):
    def __init__(self, root, name):
        super().__init__(f"Access denied while accessing instance {name} in {root}")


def get_attribute(obj, name):
    """Reads the object's own table, never its class."""
    table = vars(obj)
    if name in table:
        return table[name]
    if name.startswith("__") and not name.endswith("__"):
        for kind in type(obj).__mro__:
            private_name = f"_{kind.__name__.lstrip('_')}{name}"
            if private_name in table:
                return table[private_name]
    raise AttributeError(name)


def find_instance_by_path(root, name):
    parts = name.split(".")
    if any(not part or part != part.strip() for part in parts):
        raise ValueError("Invalid path.")
    return functools.reduce(get_attribute, parts, root)


def _check_name(name, allow_private=True):
    if name != name.strip() or (name.startswith("__") and not allow_private):
        raise ValueError("Invalid or protected attribute name.")


def _is_hidden(obj, name, address):
    try:
        hidden = get_attribute(obj, "__plugin_hidden")
    except AttributeError:
        return False
    return name in hidden or address in hidden


def _get_instance(manager, address, allow_private=True):
    for part in address.split("."):
        _check_name(part, allow_private)
    target = find_instance_by_path(manager.app, address)
    container, _, name = address.rpartition(".")
    if _is_hidden(target, name, address):
        raise PluginAccessDenied(container or "app", name)
    return target


PluginManager.get_instance = _get_instance


def _is_out_of_sight(target, name):
    """Whether the launcher would never read the attribute. Its own classes decide that for themselves."""
    if isinstance(target, sip.simplewrapper) and not isinstance(target, NativeObject):
        return not sip.ispycreated(target) and hasattr(type(target), name)
    if isinstance(target, (logging.Logger, logging.Handler)):
        return hasattr(target, name)
    # A record that the launcher hands out is a copy.
    return hasattr(type(target), "__native_record__")


class _Patcher:
    def __init__(self, manager, plugin):
        self._manager = manager
        self._plugin = plugin

    def set(self, address, name, value):
        return self._apply(self._locate(address, name), name, value)

    def replace(self, address, name, replacement):
        if not callable(replacement):
            raise TypeError("Replacement must be callable.")
        target = self._locate(address, name)
        if not callable(getattr(target, name)):
            raise TypeError("Target attribute must be callable.")
        return self._apply(target, name, replacement)

    def wrap(self, address, name, wrapper):
        if not callable(wrapper):
            raise TypeError("Wrapper must be callable.")
        target = self._locate(address, name)
        original = getattr(target, name)
        if not callable(original):
            raise TypeError("Target attribute is not callable.")
        return self._apply(target, name, lambda *args, **kwargs: wrapper(original, *args, **kwargs))

    def _locate(self, address, name):
        if not isinstance(name, str) or not name or "." in name:
            raise ValueError("Attribute name must be a non-empty simple name.")
        _check_name(name)
        target = find_instance_by_path(self._manager.app, address)
        if _is_hidden(target, name, f"{address}.{name}"):
            raise PluginAccessDenied(address, name)
        return target

    def _apply(self, target, name, value):
        if _is_out_of_sight(target, name):
            raise PatchRefused(target, name)
        had_local_value = name in vars(target)
        original_value = vars(target).get(name)
        setattr(target, name, value)
        restored = False

        def restore():
            nonlocal restored
            if restored or (isinstance(target, sip.simplewrapper) and sip.isdeleted(target)):
                return
            if had_local_value:
                setattr(target, name, original_value)
            else:
                delattr(target, name)
            restored = True

        self._manager._register_plugin_cleanup(self._plugin, restore)
        return restore


def _create_plugin_context(manager, plugin, data_dir):
    plugin_id = f"{plugin.group}:{plugin.id}"
    patcher = _Patcher(manager, plugin)

    def show_info(message):
        manager.widget_manager.signal.show_info_message.emit(f"[{plugin_id}] {message}")

    def show_error(message):
        manager._show_error(f"[{plugin_id}] {message}")

    def on_cleanup(callback):
        manager._register_plugin_cleanup(plugin, callback)

    def override_api(name, callback):
        restore = manager.override_api(name, callback)
        on_cleanup(restore)
        return restore

    return PluginContext(
        api_version=PLUGIN_API_VERSION,
        plugin_id=plugin_id,
        plugin_dir=plugin.path,
        data_dir=data_dir,
        logger=manager.app.logger.getChild(f"plugins.{plugin.group}.{plugin.id}"),
        get_api=manager.get_api,
        get_instance=manager.get_instance,
        show_info=show_info,
        show_error=show_error,
        on_cleanup=on_cleanup,
        override_api=override_api,
        patch=PluginPatch(replace=patcher.replace, set=patcher.set, wrap=patcher.wrap),
    )
