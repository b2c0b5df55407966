/*
 * Tells a test what a running launcher shows and where on the screen it is. A small plugin runs
 * inside the launcher and shares two files with this class: look writes "question", the plugin's
 * timer notices it, writes "answer" and removes "question", and look reads the answer. find
 * repeats this until the widget it wants stays in one place.
 */
#include "support/spyglass.hpp"

#include "support/python_session.hpp"

namespace brackwood {

namespace {

// Top-level code runs whether or not the plugin is enabled.
constexpr const char* SOURCE = R"py(
import json
from pathlib import Path
from PyQt6.QtCore import QTimer
from PyQt6.QtWidgets import QApplication, QListView, QTabBar, QTreeView

FOLDER = Path(__file__).parent

def text_of(widget):
    texts = (getattr(widget, getter, str)() for getter in ("text", "currentText", "toPlainText", "toolTip"))
    return next((text for text in texts if text), "")

def sights_in(widget):
    yield widget.metaObject().className(), text_of(widget), widget.mapToGlobal(widget.visibleRegion().boundingRect().center())
    if isinstance(widget, (QListView, QTreeView)):
        for row in range(widget.model().rowCount(widget.rootIndex())):
            index = widget.model().index(row, 0, widget.rootIndex())
            yield "item", index.data() or "", widget.viewport().mapToGlobal(widget.visualRect(index).center())
    if isinstance(widget, QTabBar):
        for index in range(widget.count()):
            yield "item", widget.tabText(index), widget.mapToGlobal(widget.tabRect(index).center())

def answer():
    if not (FOLDER / "question").exists():
        return
    front = QApplication.activePopupWidget() or QApplication.activeModalWidget()
    seen = [{"window": widget.window().windowTitle(), "kind": kind, "text": text, "x": at.x(), "y": at.y()}
            for widget in QApplication.allWidgets()
            if widget.isEnabled() and widget.isVisible() and not widget.visibleRegion().isEmpty()
            and front in (None, widget.window())
            for kind, text, at in sights_in(widget)]
    (FOLDER / "answer").write_text(json.dumps(sorted(seen, key=lambda sight: (sight["y"], sight["x"]))))
    (FOLDER / "question").unlink()

timer = QTimer(QApplication.instance())
timer.timeout.connect(answer)
timer.start(20)

def setup(context):
    pass
)py";

} // namespace

// Writes the plugin at once, so this must be created before the launcher loads the plugins of the
// same work directory.
Spyglass::Spyglass(const fs::path& work_dir, const VirtualDisplay& display)
    : folder_(write_plugin(work_dir / "plugins", "spyglass", SOURCE)), display_(display)
{}

std::vector<Sight> Spyglass::look() const
{
    const auto question = write_file(folder_ / "question", "");
    // The plugin deletes the question only after writing the answer, so once it is gone the answer
    // is complete.
    if (!wait_until([&] { return !path_exists(question); }))
        throw std::runtime_error("The launcher does not answer.");

    std::vector<Sight> sights;
    // The positions are global screen coordinates of each sight's centre, ordered from top to
    // bottom, then left to right.
    for (const auto& seen : read_json_file(folder_ / "answer"))
        sights.push_back({display_text(seen.at("window")), display_text(seen.at("kind")), display_text(seen.at("text")),
                          QPoint(seen.at("x").get<int>(), seen.at("y").get<int>())});
    return sights;
}

Sight Spyglass::find(const std::string& text, std::string_view kind) const
{
    std::vector<Sight> sights;
    std::optional<Sight> found;
    const auto search = [&] {
        // Keeps the last round's sight for comparison and starts this round with none, so a widget
        // that has vanished no longer counts. The first round can therefore never succeed.
        const auto before = std::exchange(found, std::nullopt);
        sights = look();
        for (const auto& sight : sights) {
            // An exact text beats one that only contains it: for "Play", a later "Playground" does
            // not replace "Play", but a later "Play" replaces "Playground". Between equals the
            // later one wins, which is the lower on the screen.
            const bool no_worse = sight.text == text || !found || found->text != text;
            // The kind is matched at its end, so "Button" accepts QPushButton and QToolButton, and
            // an empty kind accepts everything.
            if (sight.kind.ends_with(kind) && contains_text(sight.text, text) && no_worse)
                found = sight;
        }
        // Twice in one place, so that no layout is still moving it.
        return found && before && found->centre == before->centre;
    };
    if (wait_until(search))
        return *found;

    auto message = fmt::format("No {} says '{}'. On the screen:", kind.empty() ? "widget" : kind, text);
    // Lists what the last look saw, leaving out sights without a text.
    for (const auto& sight : sights) {
        if (!sight.text.empty())
            message += fmt::format("\n  {} | {} | {}", sight.window, sight.kind, sight.text);
    }
    throw std::runtime_error(message);
}

void Spyglass::uninstall() const
{
    // A plugin that is already loaded keeps its timer running, but finds no question and does
    // nothing.
    fs::remove_all(folder_);
}

} // namespace brackwood
