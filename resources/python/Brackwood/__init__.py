from manager.plugins import Plugin, PluginManager, PluginContext

import core_lib as core

__all__ = ["Plugin", "PluginManager", "core", "PluginContext"]
