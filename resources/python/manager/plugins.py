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


def _locate_patch_target(self, instance_address, name, allow_private=True):
    if not isinstance(name, str) or not name or "." in name:
        raise ValueError("Attribute name must be a non-empty simple name.")
    _check_name(name, allow_private)
    target = find_instance_by_path(self.app, instance_address)
    if _is_hidden(target, name, f"{instance_address}.{name}"):
        raise PluginAccessDenied(instance_address, name)
    return target


def _apply_patch(self, plugin, target, name, value):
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

    self._register_plugin_cleanup(plugin, restore)
    return restore


def _patch_set(self, plugin, address, name, value):
    return self._apply_patch(plugin, self._locate_patch_target(address, name), name, value)


def _patch_replace(self, plugin, address, name, replacement):
    if not callable(replacement):
        raise TypeError("Replacement must be callable.")
    target = self._locate_patch_target(address, name)
    if not callable(getattr(target, name)):
        raise TypeError("Target attribute must be callable.")
    return self._apply_patch(plugin, target, name, replacement)


def _patch_wrap(self, plugin, address, name, wrapper):
    if not callable(wrapper):
        raise TypeError("Wrapper must be callable.")
    target = self._locate_patch_target(address, name)
    original = getattr(target, name)
    if not callable(original):
        raise TypeError("Target attribute is not callable.")
    return self._apply_patch(plugin, target, name, lambda *args, **kwargs: wrapper(original, *args, **kwargs))


def _override_plugin_api(self, plugin, name, callback):
    restore = self.override_api(name, callback)
    self._register_plugin_cleanup(plugin, restore)
    return restore


for _operation in (_locate_patch_target, _apply_patch, _patch_set, _patch_replace, _patch_wrap, _override_plugin_api):
    setattr(PluginManager, _operation.__name__, _operation)


def _create_plugin_context(manager, plugin, data_dir):
    """The context of `PluginManager._create_plugin_context`, once the data folder is there."""
    plugin_id = f"{plugin.group}:{plugin.id}"

    def show_info(message):
        manager.widget_manager.signal.show_info_message.emit(f"[{plugin_id}] {message}")

    def show_error(message):
        manager._show_error(f"[{plugin_id}] {message}")

    def on_cleanup(callback):
        manager._register_plugin_cleanup(plugin, callback)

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
        override_api=functools.partial(manager._override_plugin_api, plugin),
        patch=PluginPatch(
            replace=functools.partial(manager._patch_replace, plugin),
            set=functools.partial(manager._patch_set, plugin),
            wrap=functools.partial(manager._patch_wrap, plugin),
        ),
    )
