/*
 * Runs the page that lists profiles beside a tabbed editor and carries out the editor's and the
 * rows' actions. `selected_profile_id` is the shared state: load_profiles() and select_profile()
 * keep it in step with the list, and the actions fetch the profile's details anew by that id. When
 * the profile manager reports a change, refresh_profiles() reads the cached versions, refills the
 * list and selects again; versions are loaded beyond the cache only while the page is visible.
 * Plugins can add tabs, buttons and selection callbacks, and get back a function that undoes each.
 */
#include "pages/manage_profiles/manage_profile_page.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/qt/desktop.hpp"
#include "core_lib/qt/hack.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/modal.hpp"
#include "core_lib/qt/picture.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/gui_app.hpp"
#include "pages/install/add_modded_version_dialog.hpp"
#include "pages/manage_profiles/profile_editor.hpp"
#include "pages/manage_profiles/profile_list.hpp"
#include "pages/manage_profiles/profile_tabs.hpp"
#include "pages/manage_profiles/version_picker.hpp"

#include <QBoxLayout>
#include <QFileDialog>
#include <QImageReader>

namespace brackwood {
namespace {

constexpr const char* MOD_FILTER = "Minecraft mods (*.jar *.zip);;All files (*)";

QScrollArea* scroll_area(const QString& name, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QString image_filter(const App& app)
{
    // The formats png and jpg are joined to "png *.jpg", and the leading "*." completes the first
    // pattern: "*.png *.jpg".
    const QString patterns = "*." + QString::fromLatin1(QImageReader::supportedImageFormats().join(" *."));
    return app.tr_text("Images") + " (" + patterns + ");;" + app.tr_text("All files") + " (*)";
}

/// A mod of the same name is replaced only by a complete copy.
void copy_mod(const fs::path& source, const fs::path& mods_dir)
{
    const fs::path target = mods_dir / source.filename();
    // Catches a file picked from the mods folder itself before it is replaced with its own copy.
    // The existence check comes first because fs::equivalent fails on a missing file.
    if (path_exists(target) && fs::equivalent(source, target))
        throw FileError(std::errc::file_exists, fmt::format("{} and {} are the same file", source, target));
    replace_with_copy_in_room(source, target);
    // The copy is a new file with a time of its own, so the source's is carried over once the copy
    // is complete.
    fs::last_write_time(target, fs::last_write_time(source));
}

} // namespace

ManageProfilePage::ManageProfilePage(GuiApp& app, QWidget* parent)
    : QWidget(parent), list_scroll(scroll_area("manageProfileListScroll", this)), list_content(new ProfileList(app)),
      options_scroll(scroll_area("manageProfileOptionsScroll", this)), options_content(new QWidget),
      profile_tabs(new ProfileTabs(app, options_scroll, this)),
      empty_label(plain_label(app.tr_text("Select a profile from the list to edit its settings."), TextRole::Muted)),
      editor(new ProfileEditor(app, options_content)), app_(app), loads_(app, this)
{
    build_layout();
    connect_controls();
    app.apply_qss("manage_profile.qss", this);
    // The page is not visible yet, so this fills it from local data; showEvent() does the loading
    // of versions.
    refresh_profiles();
}

void ManageProfilePage::build_layout()
{
    list_scroll->setWidget(list_content);
    list_scroll->setMinimumWidth(220);
    list_scroll->setMaximumWidth(320);

    empty_label->setAlignment(Qt::AlignCenter);
    empty_label->setWordWrap(true);
    // Either the editor or `empty_label` is shown, never both; load_profiles() and
    // select_profile() switch between them.
    editor->hide();
    auto* options_layout = new QVBoxLayout(options_content);
    options_layout->setContentsMargins(10, 16, 10, 10);
    options_layout->setSpacing(14);
    options_layout->addWidget(empty_label, 1);
    options_layout->addWidget(editor);
    options_layout->addStretch();
    options_scroll->setWidget(options_content);

    auto* columns = new QHBoxLayout;
    columns->addWidget(list_scroll, 1);
    columns->addWidget(profile_tabs, 2);

    auto* title = plain_label(app_.tr_text("Manage Profiles"), TextRole::Title);
    title->setObjectName("manageTitle");
    auto* root = new QVBoxLayout(this);
    set_spacing(root, metrics::SPACE_L, metrics::SPACE_M);
    root->addWidget(title);
    root->addLayout(columns, 1);
}

void ManageProfilePage::connect_controls()
{
    // A plugin's patch of a manager can make any of these throw.
    const auto on = [this](auto* sender, auto signal, auto action) {
        // The page is the context, so the connection ends with it. `action` takes no arguments,
        // which drops those of the signal, such as the checked state of clicked().
        connect(sender, signal, this, [action] { guarded(action); });
    };
    on(editor->replace_icon_btn, &QPushButton::clicked, [this] { replace_icon(); });
    on(editor->reset_icon_btn, &QPushButton::clicked, [this] { editor->set_icon(""); });
    on(editor->add_version_button, &QPushButton::clicked, [this] { open_add_modded_version_dialog(); });
    on(editor->open_button, &QPushButton::clicked, [this] { open_profile_folder(); });
    on(editor->import_button, &QPushButton::clicked, [this] { import_mods(); });
    on(editor->duplicate_button, &QPushButton::clicked, [this] { duplicate_profile(); });
    on(editor->delete_button, &QPushButton::clicked, [this] { delete_profile(); });
    on(editor->save_button, &QPushButton::clicked, [this] { save_profile(); });
    // Saving and deleting do not refill the list themselves; it is refilled when this signal
    // arrives.
    on(&app_.profile_manager(), &ProfileManager::profiles_changed, [this] { refresh_profiles(); });
    // Hidden, the page fetches nothing itself, but the list that another page fetched is as good.
    on(&app_.game_manager(), &GameManager::version_list_arrived,
       [this] { editor->versions->update_options(app_.game_manager().manifest().list_cached_profile_versions()); });

    // The row's profile converts to the optional parameter of duplicate_profile() and
    // delete_profile(), so the same methods serve the row menu and, without an argument, the
    // editor's buttons.
    const auto on_row = [this](auto signal, auto action) {
        connect(list_content, signal, this,
                [this, action](const ProfileSummary& profile) { guarded([&] { (this->*action)(profile); }); });
    };
    on_row(&ProfileList::selected, &ManageProfilePage::select_profile);
    on_row(&ProfileList::duplicate_requested, &ManageProfilePage::duplicate_profile);
    on_row(&ProfileList::delete_requested, &ManageProfilePage::delete_profile);
}

void ManageProfilePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimized window is restored, and
    // are no reason to load the versions again.
    if (!event->spontaneous())
        refresh_versions();
}

void ManageProfilePage::refresh_profiles()
{
    // Comes before load_profiles(), which fills the editor, so the version options are current by
    // then.
    read_cached_versions();
    load_profiles();
    // A hidden page has no reason to go online, or to ask about an outdated list.
    if (isVisible())
        refresh_versions();
}

void ManageProfilePage::read_cached_versions()
{
    editor->versions->version_options = app_.game_manager().manifest().list_cached_profile_versions();
}

void ManageProfilePage::refresh_versions()
{
    loads_.load_profile_versions(std::bind_front(&VersionPicker::update_options, editor->versions));
}

// Keeps the selection if that profile still exists, else takes the manager's current profile, else
// the first in the list.
void ManageProfilePage::load_profiles()
{
    const auto profiles = app_.profile_manager().list_profiles();
    list_content->set_profiles(profiles);
    if (profiles.empty()) {
        selected_profile_id.reset();
        editor->hide();
        empty_label->show();
        // Tells subscribers that nothing is selected, since select_profile() is not reached on
        // this path.
        Q_EMIT selected_profile_changed(std::nullopt);
        return;
    }

    auto chosen = std::ranges::find(profiles, selected_profile_id, &ProfileSummary::id);
    if (chosen == profiles.end()) {
        // Cleared here because select_profile() may return early, which would leave the id of a
        // profile that is gone.
        selected_profile_id.reset();
        chosen = std::ranges::find(profiles, app_.profile_manager().get_current_profile_id(), &ProfileSummary::id);
    }
    select_profile(chosen == profiles.end() ? profiles.front() : *chosen);
}

void ManageProfilePage::select_profile(const ProfileSummary& profile)
{
    // Looked up before anything changes: if the profile no longer exists, selection, list and
    // editor stay as they were.
    const auto detail = app_.profile_manager().get_profile(profile.id);
    if (!detail)
        return;
    selected_profile_id = profile.id;
    list_content->check_row(profile.id);
    editor->set_detail(*detail);
    empty_label->hide();
    editor->show();
    // Comes last, so a subscriber that asks for the selection or looks at the editor finds the new
    // profile in both.
    Q_EMIT selected_profile_changed(detail);
}

std::optional<ProfileDetail> ManageProfilePage::selected_profile() const
{
    return selected_profile_id ? app_.profile_manager().get_profile(*selected_profile_id) : std::nullopt;
}

std::optional<fs::path> ManageProfilePage::profile_dir() const
{
    const auto profile = selected_profile();
    // A profile without a folder of its own uses the app's game folder; nullopt means that no
    // profile is selected or it no longer exists.
    return profile ? std::optional(profile->game_dir.value_or(app_.game_dir())) : std::nullopt;
}

void ManageProfilePage::save_profile()
{
    if (!selected_profile_id)
        return;
    WidgetSignal& messages = app_.widget_manager().signal;
    try {
        const UpdateProfileRequest request = editor->request();
        // The whole request is validated, but only the editor's changes go to the manager. If the
        // update reports failure, no message is shown here.
        if (const ValidationResult result = ProfileManager::validate_update(request); !result.is_valid())
            Q_EMIT messages.show_warning_message(to_qt(result.text()));
        else if (app_.profile_manager().update_profile(*selected_profile_id, editor->changes()))
            Q_EMIT messages.show_info_message(app_.tr_text("Profile settings saved."));
    } catch (const ValueError& incomplete) {
        // The editor throws this when its fields do not make up a request; the text goes to the
        // user as a warning.
        Q_EMIT messages.show_warning_message(incomplete.what());
    }
}

void ManageProfilePage::replace_icon()
{
    WidgetSignal& messages = app_.widget_manager().signal;
    const auto profile = selected_profile();
    if (!profile) {
        Q_EMIT messages.show_warning_message(app_.tr_text("Select a profile before replacing the icon"));
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, app_.tr_text("Replace Icon"), {}, image_filter(app_));
    // The file dialog runs an event loop of its own, in which the selection can change; the
    // picture is then dropped.
    if (file.isEmpty() || selected_profile_id != profile->id)
        return;
    // Decoded off the window's thread, which never waits on a picture's decoder; a profile chosen meanwhile keeps its
    // own icon.
    icon_load_.start(
        "Profile icon", [path = to_path(file)] { return prepare_profile_icon(path); },
        [this, id = profile->id](const PreparedIcon& icon) {
            if (selected_profile_id != id)
                return;
            editor->set_icon(icon.data_url);
            if (icon.resized) {
                Q_EMIT app_.widget_manager().signal.show_info_message(
                    app_.tr_text("This image exceeds 128 x 128 pixels and will be resized to 128 x 128."));
            }
        },
        [this](const std::exception_ptr& error) {
            Q_EMIT app_.widget_manager().signal.show_error_message(app_.tr_text(to_qt(message_of(error))));
        });
}

void ManageProfilePage::duplicate_profile(const std::optional<ProfileSummary>& profile)
{
    const auto target = profile ? profile->id : selected_profile_id;
    if (const auto copy = target ? app_.profile_manager().duplicate_profile(*target) : std::nullopt) {
        // Set before the reload, which looks for this id first and so selects the copy.
        selected_profile_id = copy;
        load_profiles();
    }
}

void ManageProfilePage::delete_profile(const std::optional<ProfileSummary>& profile)
{
    // The id is copied before the question is asked, because the row or the selection may change
    // while the dialog is open.
    const auto target = profile ? profile->id : selected_profile_id;
    if (target && messagebox::ask_yes_no(this, app_.tr_text("Delete Profile"),
                                         app_.tr_text("Delete this profile? Game files will not be removed."),
                                         {.default_button = QMessageBox::No}))
        app_.profile_manager().remove_profile(*target);
}

void ManageProfilePage::import_mods()
{
    // Settled before the dialog opens, so the mods go to the profile selected at that moment,
    // whatever is selected afterwards.
    const auto folder = profile_dir();
    if (!folder)
        return;
    const QStringList files = QFileDialog::getOpenFileNames(this, app_.tr_text("Import Mods"), {}, MOD_FILTER);
    if (files.isEmpty())
        return;

    WidgetSignal& messages = app_.widget_manager().signal;
    const fs::path mods_dir = (*folder / "mods").make_preferred();
    try {
        fs::create_directories(mods_dir);
        // The first failure ends the loop. If the second of three files fails, the first stays
        // copied, the third is not tried, and the error replaces the message with the count.
        for (const QString& file : files)
            copy_mod(to_path(file), mods_dir);
        Q_EMIT messages.show_info_message(app_.tr_text("Imported {count} mod(s) into {directory}.",
                                                       {{"count", files.size()}, {"directory", mods_dir}}));
    } catch (const std::runtime_error& error) { // a file's error, or no room above the disk's reserve
        Q_EMIT messages.show_error_message(app_.tr_text("Unable to import mod: {error}", {{"error", error.what()}}));
    }
}

void ManageProfilePage::open_profile_folder()
{
    const auto folder = profile_dir();
    if (!folder)
        return;
    try {
        // A profile's folder may not exist yet, and fs::canonical below fails on a missing path.
        fs::create_directories(*folder);
        open_folder(fs::canonical(*folder));
    } catch (const std::system_error& error) {
        Q_EMIT app_.widget_manager().signal.show_error_message(
            app_.tr_text("Unable to open the profile folder: {error}", {{"error", error.what()}}));
    }
}

void ManageProfilePage::open_add_modded_version_dialog()
{
    const Modal<AddModdedVersionDialog> dialog(app_, this);
    // The signal is handled while exec() is still running, so the new version is among the cached
    // options before the dialog returns.
    connect(dialog.get(), &AddModdedVersionDialog::version_created, this, &ManageProfilePage::modded_version_created);
    dialog->exec();
}

void ManageProfilePage::modded_version_created(const QString& version_id)
{
    read_cached_versions();
    Q_EMIT app_.widget_manager().signal.show_info_message(
        app_.tr_text("Modded version {version_id} added.", {{"version_id", version_id}}));
}

ManageProfilePage::Undo ManageProfilePage::add_page(const QString& name, QScrollArea* page)
{
    profile_tabs->add_page(name, page);
    // The undo can outlive both widgets, hence the QPointers. Comparing the page as well as the
    // name spares another page that has since been added under the same name.
    return [tabs = QPointer(profile_tabs), name, added = QPointer(page)] {
        check_plugin_gui_thread();
        if (tabs && added && tabs->page_named(name) == added)
            tabs->remove_page(name);
    };
}

bool ManageProfilePage::remove_page(const QString& name)
{
    return profile_tabs->remove_page(name);
}

ManageProfilePage::Undo ManageProfilePage::add_plugin_action(const QString& text, std::function<void()> callback)
{
    // Both arguments are checked before the button is made, so a refused call leaves nothing
    // behind.
    if (text.trimmed().isEmpty())
        throw ValueError("Invalid action text");
    if (!callback)
        throw TypeError("Action callback must be callable");

    auto* button = new QPushButton(text, editor);
    connect(button, &QPushButton::clicked, button, [callback = std::move(callback)] { guarded(callback); });
    // Inserts before the last item, which stays last: with three items in the row the button gets
    // index 2.
    editor->plugin_actions->insertWidget(editor->plugin_actions->count() - 1, button);
    // Shared by all copies of the undo function, so whichever runs first is the one that counts.
    const auto removed = std::make_shared<bool>(false);
    return [row = QPointer(editor->plugin_actions), button = QPointer(button), removed] {
        check_plugin_gui_thread();
        // The flag is needed besides the pointers, because deleteLater() leaves the button alive,
        // and its QPointer set, until the event loop runs.
        if (!row || !button || std::exchange(*removed, true))
            return;
        row->removeWidget(button);
        button->hide();
        button->setEnabled(false);
        // Cuts the button off from its callback at once, though the object itself lives a little
        // longer.
        disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        button->deleteLater();
    };
}

ManageProfilePage::Undo ManageProfilePage::subscribe_profile(ProfileCallback callback)
{
    if (!callback)
        throw TypeError("Profile callback must be callable");

    // Calls made through the signal are guarded, so an exception from one subscriber does not
    // reach the code that changed the selection.
    const auto connection = connect(this, &ManageProfilePage::selected_profile_changed, this,
                                    [callback](const auto& profile) { guarded([&] { callback(profile); }); });
    try {
        // The subscriber learns the present selection at once. This call is not guarded: if it
        // throws, the connection is taken back and the exception goes to whoever subscribed.
        callback(selected_profile());
    } catch (...) {
        disconnect(connection);
        throw;
    }
    return [connection] { disconnect(connection); };
}

} // namespace brackwood
