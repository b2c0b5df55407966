# Continues the module that src/python/bindings/application.cpp defines.

from PyQt6.QtWidgets import QApplication

from core_lib.launcher.object import Launcher as LauncherObject


class Launcher(GuiApp, QApplication, LauncherObject):
    """The application object, where every address starts."""


Launcher.__bound_class__ = Launcher
