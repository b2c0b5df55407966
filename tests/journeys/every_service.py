"""A plugin that calls each of the launcher's services, checks the public names, and quits."""

import ast
import importlib
import json
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from PyQt6.QtCore import QEventLoop, QMetaObject, QTimer
from PyQt6.QtWidgets import QApplication, QLabel, QLineEdit, QMessageBox, QPlainTextEdit, QPushButton, QScrollArea

import Brackwood
import core_lib
from pages.launch import ProcessLogWindow

called = set()


def call(name, *args, **kwargs):
    called.add(f"launcher.{name}")
    return context.get_api(f"launcher.{name}")(*args, **kwargs)


def wait_until(condition):
    while not condition():
        QApplication.processEvents(QEventLoop.ProcessEventsFlag.AllEvents, 10)


def answering(answer, name, *args):
    """Calls a service that opens a dialog, and answers that. Returns the service's result, and the answer's."""
    answers = []

    def look():
        if (dialog := QApplication.activeModalWidget()) and not answers:
            answers.append(answer(dialog))

    timer = QTimer(interval=10, timeout=look)
    timer.start()
    result = call(name, *args)
    wait_until(lambda: answers)
    timer.stop()
    return result, answers[0]


def check_managers():
    assert call("settings.sections") == ("general", "appearance", "account", "plugins", "page-bar", "game")
    assert call("settings.get", "general") == {"language": "en", "compatibility_mode": "none"}
    assert call("settings.choices", "game", "action_after_launch") == ("close", "stay-open", "minimize")

    (profile,) = call("profiles.list")
    assert call("profiles.get", profile.id).name == "Survival"
    assert call("profiles.contains", profile.id) and not call("profiles.contains", "none")
    assert call("profiles.set_current", profile.id) and call("profiles.current_id") == profile.id
    document = app.work_dir / "launcher_profiles.json"
    document.write_text(document.read_text().replace("Survival", "Creative"))
    call("profiles.reload")
    assert call("profiles.list")[0].name == "Creative"

    (account,) = call("accounts.list")
    assert call("accounts.contains", account.id) and not call("accounts.contains", "none")
    assert call("accounts.set_current", None) and call("accounts.current_id") is None
    assert call("accounts.set_current", account.id) and call("accounts.current_id") == account.id
    return app.profile_manager.get_launch_profile(profile.id)


def check_game(profile):
    assert "1.21" in [version.id for version in call("game.versions.list")]
    assert call("game.launch.extra_arguments", profile, {}) == {"jvm": [], "game": []}
    assert not call("game.is_profile_running", profile.profile_id)
    with ThreadPoolExecutor() as pool:
        launch = pool.submit(call, "game.launch", profile)
        wait_until(launch.done)
    result = launch.result()
    assert result.success and call("game.is_profile_running", profile.profile_id), result
    assert any(Path(runtime.executable).is_file() for runtime in call("game.java.list", refresh=False))

    log = ProcessLogWindow(app, result.process, profile.profile_id)
    assert isinstance(call("process_log.create_widget", log), QPlainTextEdit)
    assert call("process_log.output", log, "stderr", "oops") == [("error", "oops")]
    wait_until(lambda: result.process.poll() == 0)


def check_dialogs():
    def dismiss(box):
        shown = box.icon(), box.text()
        box.accept()
        return shown

    def choose(path):
        def answer(dialog):
            dialog.findChild(QLineEdit).setText(str(path))
            QMetaObject.invokeMethod(dialog, "accept")

        return answer

    for name, icon in {"info": "Information", "warning": "Warning", "error": "Critical"}.items():
        assert answering(dismiss, f"ui.show_{name}", name) == (None, (QMessageBox.Icon[icon], name))
    assert answering(lambda box: box.button(box.StandardButton.Yes).click(), "ui.confirm", "Title", "Sure?")[0] is True
    assert answering(lambda box: box.accept(), "ui.prompt_text", "Title", "Name", "Alex")[0] == "Alex"
    assert answering(choose(app.work_dir / "chosen.txt"), "ui.select_file", "Title")[0] == app.work_dir / "chosen.txt"
    assert answering(choose(app.data_dir), "ui.select_directory", "Title")[0] == app.data_dir


def check_window():
    window = app.main_window
    for name in ("add_page", "add_page_button"):
        page = QLabel()
        remove = call(f"window.{name}", "mine", "Mine", page)
        window.toolbar.focus_button("mine")
        assert window.central.currentWidget() is page
        remove()
    home = QLabel()
    context.on_cleanup(call("window.replace_homepage", home))
    assert window.home_page is home
    button = call("window.add_toolbar_button", "bare")
    assert window.toolbar.buttons["bare"] is button and button.icon().isNull()
    call("app.set_reloadable_toolbutton_icon", button, app.icon_dir / "home.png")
    assert not button.icon().isNull()
    assert call("app.paths") == {"work_dir": app.work_dir, "default_game_dir": app.work_dir / "game"}
    assert call("app.tr_text", "{text} of {total}", text=1, total=None) == "1 of None"


def check_manage_page():
    page, events = app.main_window.manage_profile_page, []
    call("manage_profile_page.add_page", "Mine", QScrollArea())
    assert page.profile_tabs.tabText(1) == "Mine"
    assert call("manage_profile_page.remove_page", "Mine") and page.profile_tabs.count() == 1
    context.on_cleanup(call("manage_profile_page.subscribe_profile", lambda detail: events.append(detail.name)))
    context.on_cleanup(call("manage_profile_page.add_action", "Act", lambda: events.append("acted")))
    next(button for button in page.findChildren(QPushButton) if button.text() == "Act").click()
    assert events == ["Creative", "acted"], events


def check_public_names():
    assert Brackwood.core is core_lib and isinstance(context, Brackwood.PluginContext)
    assert isinstance(app, core_lib.Launcher) and not hasattr(core_lib, "LoaderInstallError")
    imports = [node for node in ast.parse(Path(core_lib.__file__).read_text()).body if getattr(node, "level", 0)]
    origins = {alias.name: f"core_lib.{node.module}" for node in imports for alias in node.names}
    assert core_lib.__all__ == list(origins) and list(origins.values()) == sorted(origins.values())
    for name, module in origins.items():
        value = getattr(core_lib, name)
        assert value is getattr(importlib.import_module(module), name), name
        assert not callable(value) or value.__module__ in (module, "typing"), name
    print(f"Found {len(core_lib.__all__)} names.")


def check_core_library():
    core = Brackwood.core
    version = json.loads((app.game_dir / "versions/1.21/1.21.json").read_text())
    library = next(each for each in version["libraries"] if "rules" not in each)

    profiles = core.get_profile_sample()
    listed = profiles["profiles"]
    same, profile_id = core.create_profile("1.21", "release", name="Mine", profiles=profiles)
    assert same is profiles and listed[profile_id] is core.get_profile(profiles, profile_id)

    artifact, reports = library["downloads"]["artifact"], []
    files = [core.FileObject(context.data_dir / f"{n}.jar", url=artifact["url"], sha1=artifact["sha1"]) for n in range(5)]
    failed, downloaded = core.download_multiple_files(files, progress_callback=lambda *report: reports.append(report))
    assert not failed and len(downloaded) == 5 and reports and all(file.verify_sha1() for file in files)


def check_everything():
    try:
        check_game(check_managers())
        check_core_library()
        check_dialogs()
        check_window()
        check_manage_page()
        names = call("apis.list")
        (app.work_dir / "services.txt").write_text(" ".join(names))
        print(f"Called {len(called & set(names))} of {len(names)} services.")
        check_public_names()
    finally:
        QApplication.quit()


def setup(given):
    global app, context
    app, context = QApplication.instance(), given
    QTimer.singleShot(0, check_everything)
