/*
 * Shows a searchable, filterable list of plugins beside the details of the current row, and lets
 * the user toggle, reload or open them. Search, filter, language and plugin manager signals lead
 * to refresh_plugins, which rebuilds the rows, starts loading their icons and then updates the
 * details. The selection is kept in the list alone: each row stores its plugin, and
 * selected_plugin reads it back. Icon loads and movies hold raw pointers to rows, so both must be
 * dropped before the list is cleared.
 */
#include "pages/plugins/plugins_dialog.hpp"

#include "core_lib/common/case_folding.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/desktop.hpp"
#include "core_lib/qt/picture.hpp"
#include "core_lib/qt/widgets.hpp"
#include "core_lib/qt/window_fit.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/gui_app.hpp"
#include "pages/plugins/plugin_details.hpp"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

namespace brackwood {
namespace {

/// Marks a row that shows its plugin's own icon, which no theme colours.
constexpr int OWN_ICON_ROLE = Qt::UserRole + 1;

/// A movie decodes each frame at its full size, so only a GIF of about an icon's size moves.
constexpr int MAX_MOVING_ICON_SIDE = 512;

// Both sides must be within the limit: a GIF of 512 by 512 moves, one of 513 by 20 stays still.
bool moves(const QString& file)
{
    QImageReader reader(file);
    // The content decides, not the name, so a PNG called icon.gif is not taken for a GIF.
    reader.setDecideFormatFromContent(true);
    // A default QSize is invalid, so other formats, and a GIF whose size cannot be read, fail the
    // test below.
    const QSize size = reader.format() == "gif" ? reader.size() : QSize();
    return size.isValid() && size.width() <= MAX_MOVING_ICON_SIDE && size.height() <= MAX_MOVING_ICON_SIDE;
}

// The state becomes the combo box item's data and is compared in visible_plugins; the title is a
// key that retranslate_ui translates.
struct Filter {
    const char* state;
    const char* title;
};

// The order is that of the combo box items, which retranslate_ui relabels by index. "all" equals
// neither state that visible_plugins compares with, so it hides nothing.
constexpr std::array<Filter, 3> FILTERS{{
    {"all", tr_key("All plugins")},
    {"enabled", tr_key("Enabled")},
    {"disabled", tr_key("Disabled")},
}};

} // namespace

// The widgets start without a parent and get one from the layouts, the splitter and the stack, so
// each must be placed in one of them to be shown and freed with the dialog.
PluginsDialog::PluginsDialog(GuiApp& app, PluginManager& plugin_manager, QWidget* parent)
    : QDialog(parent), title_label(named_label("pluginsTitle")), reload_button(new QPushButton),
      folder_button(new QPushButton), installed_label(named_label("pluginsSectionTitle")), search_edit(new QLineEdit),
      filter_combo(new QComboBox), plugin_list(new QListWidget), count_label(named_label("pluginsMuted")),
      details_stack(new QStackedWidget), empty_title(named_label("pluginsEmptyTitle")),
      empty_text(named_label("pluginsMuted")), details(new PluginDetails(app)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Close)), app_(app), plugin_manager_(plugin_manager)
{
    // Sets default_plugin_icon_ before retranslate_ui makes the first rows with it. The list is
    // still empty, so no row is redrawn here.
    show_themed_icons();
    setObjectName("pluginsDialog");
    resize(960, 620);
    setMinimumSize(720, 480);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(build_sidebar());
    splitter->addWidget(build_details_stack());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({310, 610});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    layout->addLayout(build_header());
    layout->addWidget(splitter, 1);
    // The last widget must be in place before the loop below, since findChildren sees only what
    // already belongs to the dialog.
    layout->addWidget(buttons);

    // Enter in the search field must not press a button.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    search_edit->setFocus();

    // Connected after the building, because adding the first filter moves the combo box from index
    // -1 to 0, which would refresh the list too early.
    connect_signals();
    app.apply_qss("plugins.qss", this);
    // Gives the widgets their first texts and, through refresh_plugins, fills the list.
    retranslate_ui();
}

QLayout* PluginsDialog::build_header()
{
    auto* header = new QHBoxLayout;
    header->addWidget(title_label);
    header->addStretch();
    header->addWidget(folder_button);
    header->addWidget(reload_button);
    return header;
}

QWidget* PluginsDialog::build_sidebar()
{
    search_edit->setClearButtonEnabled(true);
    // Only the data is set here. The texts come from retranslate_ui, so a change of language
    // leaves the chosen filter as it is.
    for (const auto& filter : FILTERS)
        filter_combo->addItem(QString(), filter.state);
    plugin_list->setObjectName("pluginList");
    plugin_list->setIconSize({32, 32});
    plugin_list->setSpacing(3);
    plugin_list->setWordWrap(true);
    plugin_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* sidebar = new QWidget;
    sidebar->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);
    layout->addWidget(installed_label);
    layout->addWidget(search_edit);
    layout->addWidget(filter_combo);
    layout->addWidget(plugin_list, 1);
    layout->addWidget(count_label);
    return sidebar;
}

QWidget* PluginsDialog::build_details_stack()
{
    empty_title->setAlignment(Qt::AlignCenter);
    empty_text->setAlignment(Qt::AlignCenter);
    empty_text->setWordWrap(true);

    auto* empty_page = new QWidget;
    auto* layout = new QVBoxLayout(empty_page);
    layout->addStretch();
    layout->addWidget(empty_title);
    layout->addWidget(empty_text);
    layout->addStretch();

    // The empty page must be added first: show_plugin_details selects it as index 0.
    details_stack->addWidget(empty_page);
    details_stack->addWidget(details);
    return details_stack;
}

void PluginsDialog::connect_signals()
{
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(search_edit, &QLineEdit::textChanged, this, &PluginsDialog::refresh_plugins);
    connect(filter_combo, &QComboBox::currentIndexChanged, this, &PluginsDialog::refresh_plugins);
    // Serves the user's own moves through the list; refresh_plugins blocks this signal and updates
    // the details itself.
    connect(plugin_list, &QListWidget::currentItemChanged, this, &PluginsDialog::show_plugin_details);
    connect(reload_button, &QPushButton::clicked, this, &PluginsDialog::reload_plugins);
    connect(folder_button, &QPushButton::clicked, this, [this] { open_directory(app_.plugins_dir()); });
    // The plugin is looked up at the click, so the button follows the current row and does nothing
    // without one.
    connect(details->open_plugin_button, &QPushButton::clicked, this, [this] {
        if (const auto plugin = selected_plugin())
            open_directory(plugin->path);
    });
    connect(details->toggle_plugin_button, &QPushButton::clicked, this, &PluginsDialog::toggle_selected_plugin);
    connect(&plugin_manager_.signals, &PluginSignals::plugins_loaded, this, &PluginsDialog::refresh_plugins);
    // A change of state can also change which rows pass the filter: under "enabled", a plugin just
    // disabled leaves the list.
    connect(&plugin_manager_.signals, &PluginSignals::plugin_state_changed, this, &PluginsDialog::refresh_plugins);
    connect(&app_.i18n(), &TranslationManager::language_changed, this, &PluginsDialog::retranslate_ui);
}

void PluginsDialog::retranslate_ui()
{
    setWindowTitle(app_.tr_text("Plugins"));
    title_label->setText(windowTitle());
    installed_label->setText(app_.tr_text("Installed"));
    reload_button->setText(app_.tr_text("Reload plugins"));
    folder_button->setText(app_.tr_text("Plugins folder"));
    search_edit->setPlaceholderText(app_.tr_text("Search plugins…"));
    search_edit->setAccessibleName(search_edit->placeholderText());
    filter_combo->setAccessibleName(app_.tr_text("Filter plugins"));
    // Relies on the combo box holding exactly FILTERS, in the same order.
    for (int index = 0; const auto& filter : FILTERS)
        filter_combo->setItemText(index++, app_.tr_text(filter.title));
    buttons->button(QDialogButtonBox::Close)->setText(app_.tr_text("Close"));
    details->retranslate_ui();
    // The count and the empty page hold translated text too, and are written on this path.
    refresh_plugins();
}

std::vector<PluginPointer> PluginsDialog::visible_plugins() const
{
    const auto query = fold_case(to_std(search_edit->text().trimmed()));
    const auto state = filter_combo->currentData().toString();
    // A copy, so erasing and sorting leave the manager's own list alone.
    auto plugins = plugin_manager_.plugins();
    std::erase_if(plugins, [&](const PluginPointer& plugin) {
        // Name, group and id are searched as one text, folded like the query so that case does not
        // matter.
        const auto searched = fmt::format("{} {} {}", plugin->name, plugin->group, plugin->id);
        // The filter is compared with the opposite state: under "enabled", an enabled plugin gives
        // "disabled" and stays, while a disabled one gives "enabled" and is erased.
        return !contains_text(fold_case(searched), query) || state == (plugin->enabled() ? "disabled" : "enabled");
    });
    // Plugins whose names fold to the same text keep the manager's order, so rows do not swap
    // between refreshes.
    std::ranges::stable_sort(plugins, {}, [](const PluginPointer& plugin) { return fold_case(plugin->name); });
    return plugins;
}

// Null when the list has no current row, as when nothing passes the filter; callers must check.
PluginPointer PluginsDialog::selected_plugin() const
{
    const auto* row = plugin_list->currentItem();
    return row ? row->data(Qt::UserRole).value<PluginPointer>() : nullptr;
}

void PluginsDialog::refresh_plugins()
{
    // Read before the list is cleared, since clearing deletes the row that holds it.
    const auto selected = selected_plugin();
    icon_load_.cancel(); // Its rows go now.
    // The movies' handlers hold row pointers as well, so they must be cut off before clear()
    // deletes the rows.
    release_icon_movies();
    std::vector<std::pair<QListWidgetItem*, fs::path>> icons;
    {
        // Keeps clear() and the rows added below from calling show_plugin_details on a half-built
        // list.
        const QSignalBlocker blocker(plugin_list);
        plugin_list->clear();
        // The first row is chosen if the earlier selection is gone or filtered out. On an empty
        // list this selects nothing.
        int current = 0;
        for (const auto& plugin : visible_plugins()) {
            // A reload makes new records, but the folder stays.
            if (selected && plugin->path == selected->path)
                current = plugin_list->count();
            const auto text = fmt::format("{}\n{} · {}", plugin->name, plugin->group, plugin->version);
            // Passing the list to the constructor appends the row and gives the list ownership of
            // it.
            auto* row = new QListWidgetItem(default_plugin_icon_, to_qt(text), plugin_list);
            row->setSizeHint({240, 70});
            row->setData(Qt::UserRole, QVariant::fromValue(plugin));
            if (plugin->icon_path)
                icons.emplace_back(row, *plugin->icon_path);
        }
        plugin_list->setCurrentRow(current);
    }
    load_plugin_icons(std::move(icons));
    count_label->setText(app_.tr_text("{visible} of {total} plugins", {{"visible", plugin_list->count()},
                                                                       {"total", plugin_manager_.plugins().size()}}));
    // The signals were blocked, so the details are updated by hand, even if the same plugin stays
    // selected with a new record or state.
    show_plugin_details();
}

void PluginsDialog::show_plugin_details()
{
    if (const auto plugin = selected_plugin()) {
        details->show_plugin(*plugin);
        // The row's present icon is reused, be it the default, a still or a movie's frame, so the
        // details need no load of their own.
        details->show_icon(plugin_list->currentItem()->icon());
        details_stack->setCurrentWidget(details);
        return;
    }

    details->toggle_plugin_button->setEnabled(false);
    details_stack->setCurrentIndex(0);
    // Tells an empty manager from a search or filter that hides everything, as each needs
    // different advice.
    if (plugin_manager_.plugins().empty()) {
        empty_title->setText(app_.tr_text("No plugins loaded"));
        empty_text->setText(app_.tr_text("Add plugins to your plugins folder, then click Reload plugins."));
    } else {
        empty_title->setText(app_.tr_text("No matching plugins"));
        empty_text->setText(app_.tr_text("Try another search or change the filter."));
    }
}

// Plugin code runs inside the next two. It may open a box, under which the user may close this dialog.

void PluginsDialog::toggle_selected_plugin()
{
    const auto plugin = selected_plugin();
    if (!plugin)
        return;
    // Turns null if the dialog is destroyed while plugin code runs; no member may be touched after
    // that.
    const QPointer alive(this);
    // A box opened by plugin code runs an event loop, in which a second click could otherwise
    // start another toggle.
    details->toggle_plugin_button->setEnabled(false);
    guarded([&] { plugin_manager_.set_plugin_enabled(plugin, !plugin->enabled()); });
    if (alive)
        show_plugin_details();
}

void PluginsDialog::reload_plugins()
{
    const QPointer alive(this);
    reload_button->setEnabled(false);
    // Slots connected directly run before this returns. The list is rebuilt when plugins_loaded
    // arrives, not here.
    Q_EMIT plugin_manager_.signals.reload_plugins();
    if (alive)
        reload_button->setEnabled(true);
}

void PluginsDialog::open_directory(const fs::path& path) const
{
    QString failure;
    try {
        // Makes a missing folder and accepts an existing one. It comes first because canonical()
        // throws on a path that does not exist.
        fs::create_directories(path);
        if (open_folder(fs::canonical(path)))
            return;
        failure = app_.tr_text("Unable to open folder: {path}", {{"path", path}});
    } catch (const std::system_error& error) {
        // Filesystem errors derive from std::system_error, so a failure of either call above ends
        // here and is reported below.
        failure = error.what();
    }
    Q_EMIT app_.widget_manager().signal.show_and_print_error_message({app_.tr_text("Plugin Error"), failure, failure});
}

void PluginsDialog::load_plugin_icons(std::vector<std::pair<QListWidgetItem*, fs::path>> rows)
{
    std::vector<PictureRequest> requests;
    // Sized in device pixels: 48 by 48 at a ratio of 2 asks for 96 by 96. Requests keep the order
    // of the rows, so results can be matched by index.
    for (const auto& [row, path] : rows)
        requests.push_back({.source = path, .options = {.fit = PluginDetails::ICON_SIZE * devicePixelRatio()}});
    // Decoded together, and off the window's thread: each plugin's icon is a picture from outside.
    icon_load_.start(
        "Plugin icons", [requests = std::move(requests)] { return read_pictures(requests); },
        [this, rows = std::move(rows)](const std::vector<PictureResult>& results) {
            // The row pointers still hold here because refresh_plugins cancels this load before it
            // deletes any row.
            for (std::size_t index = 0; index < rows.size(); ++index)
                show_plugin_icon(rows[index].first, rows[index].second, QPixmap::fromImage(results[index].image));
        });
}

void PluginsDialog::show_plugin_icon(QListWidgetItem* row, const fs::path& path, const QPixmap& still)
{
    const auto file = to_qt(path);
    // Without a picture the row keeps the default icon and stays unmarked, so a change of theme
    // still redraws it.
    if (still.isNull())
        return;
    row->setIcon(still);
    row->setData(OWN_ICON_ROLE, true);
    // The name is tested first, which spares opening the file of every other icon.
    if (!file.endsWith(".gif", Qt::CaseInsensitive) || !moves(file))
        return;

    // The dialog is the parent, so a movie still in use is freed with it.
    auto* movie = new QMovie(file, {}, this);
    if (!movie->isValid()) {
        delete movie;
        return;
    }
    // Fits the frames into the icon's box without distorting them: a still of 96 by 48 gives 48 by
    // 24.
    movie->setScaledSize(still.size().scaled(PluginDetails::ICON_SIZE, Qt::KeepAspectRatio));
    connect(movie, &QMovie::frameChanged, this, [this, row, movie] {
        if (const auto frame = movie->currentPixmap(); !frame.isNull())
            set_row_icon(row, frame);
    });
    // A movie that breaks off gives way to the default icon, and the mark is cleared so that
    // themes colour the row again.
    connect(movie, &QMovie::error, this, [this, row, movie] {
        movie->stop();
        row->setData(OWN_ICON_ROLE, false);
        set_row_icon(row, default_plugin_icon_);
    });
    icon_movies_.push_back(movie);
    // Shows the first frame through the handler above, even while the dialog is hidden; showEvent
    // starts the movie later.
    movie->jumpToFrame(0);
    if (isVisible())
        movie->start();
}

// Keeps the details in step with the list when the row is the current one.
void PluginsDialog::set_row_icon(QListWidgetItem* row, const QIcon& icon)
{
    row->setIcon(icon);
    if (row == plugin_list->currentItem())
        details->show_icon(icon);
}

/// The launcher's own icons are drawn in the colours of the theme, which may change while the dialog is open.
void PluginsDialog::show_themed_icons()
{
    default_plugin_icon_ = app_.get_icon(app_.icon_dir() / "plugin.png");
    setWindowIcon(default_plugin_icon_);
    folder_button->setIcon(app_.get_icon(app_.icon_dir() / "file.png"));
    reload_button->setIcon(app_.get_icon(app_.icon_dir() / "refresh.png"));
    details->show_themed_icons();
    for (int index = 0; index < plugin_list->count(); ++index) {
        auto* row = plugin_list->item(index);
        // A row that was never marked has no such data, which reads as false, so it is redrawn.
        if (!row->data(OWN_ICON_ROLE).toBool())
            set_row_icon(row, default_plugin_icon_);
    }
}

void PluginsDialog::release_icon_movies()
{
    // The member is emptied first, so showEvent and hideEvent no longer reach these movies.
    for (auto* movie : std::exchange(icon_movies_, {})) {
        movie->stop();
        // Deletion waits for the event loop, so the handlers are removed now, before their rows
        // go.
        movie->disconnect(this);
        movie->deleteLater();
    }
}

void PluginsDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        show_themed_icons();
}

// The fitting is done at the first show alone, so later shows keep the size and place the user
// gave the dialog.
void PluginsDialog::showEvent(QShowEvent* event)
{
    // Qt would only move a dialog that is larger than the screen to its corner, with the buttons off it.
    if (!std::exchange(placed_, true))
        fit_on_screen(this, parentWidget());
    QDialog::showEvent(event);
    for (auto* movie : icon_movies_)
        movie->start();
    // So that the warning comes up over the dialog, not before it.
    QTimer::singleShot(0, this, [this] { guarded([this] { show_plugin_warning(); }); });
}

void PluginsDialog::hideEvent(QHideEvent* event)
{
    // Saves decoding frames nobody sees; the rows keep their last frame until showEvent starts the
    // movies again.
    for (auto* movie : icon_movies_)
        movie->stop();
    QDialog::hideEvent(event);
}

void PluginsDialog::show_plugin_warning()
{
    auto& settings = app_.settings_manager();
    if (settings.get<PluginSettings>().is_plugin_warning_shown)
        return;
    // Marked before the message goes out, so that showing the dialog again while a box is open
    // does not warn twice.
    settings.update<PluginSettings>([](auto& plugins) { plugins.is_plugin_warning_shown = true; });
    Q_EMIT app_.widget_manager().signal.show_warning_message(
        app_.tr_text("Plugins can run code on your computer and access your files and account data. "
                     "Only enable plugins from sources you trust."));
    try {
        settings.save();
    } catch (const std::system_error& error) {
        // A failed save is only logged: the mark still holds in memory, but the warning may return
        // at the next start.
        App::logger.warning("Failed to save plugin warning preference: {}", error.what());
    }
}

} // namespace brackwood
