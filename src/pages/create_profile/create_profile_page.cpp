#include "pages/create_profile/create_profile_page.hpp"

#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/modal.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/create_profile/ask_profile_info_dialog.hpp"
#include "pages/create_profile/loader_list.hpp"
#include "pages/create_profile/version_rows.hpp"
#include "pages/gui_app.hpp"
#include "pages/install/install_java_dialog.hpp"
#include "pages/install/loader_errors.hpp"
#include "pages/install/selected_value.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace brackwood {
namespace {

constexpr QSize LOADER_PICTURE_SIZE(100, 100);

const std::map<std::string, const char*> VERSION_TYPE_LABELS{{"release", tr_key("Release")},
                                                             {"snapshot", tr_key("Snapshot")},
                                                             {"old_beta", tr_key("Old Beta")},
                                                             {"old_alpha", tr_key("Old Alpha")}};

const LoaderRow* find_loader(std::string_view key)
{
    const auto row = std::ranges::find(LOADER_LIST, key, &LoaderRow::key);
    return row == LOADER_LIST.end() ? nullptr : &*row;
}

/// A version row's id, or else the text of a plain row, such as one that a plugin added.
std::string version_shown_in(const QListWidgetItem* row)
{
    if (!row)
        return {};
    const auto id = row->data(Qt::UserRole);
    return to_std(id.isValid() ? id.toString() : row->text());
}

template <typename Widget>
Widget* named(const char* object_name, Widget* widget)
{
    widget->setObjectName(object_name);
    return widget;
}

} // namespace

CreateProfilePage::CreateProfilePage(GuiApp& app, QWidget* parent)
    : QWidget(parent), version_type_label(plain_label(app.tr_text("Version Type"))),
      version_type_dropdown(named("Dropdown", new FittedComboBox)), mod_loader_icon_label(new QLabel),
      mod_loader_label(plain_label(app.tr_text("Mod Loader"))),
      mod_loader_dropdown(named("Dropdown", new FittedComboBox)),
      mod_loader_version_label(plain_label(app.tr_text("Mod Loader Version"))),
      mod_loader_version_list(named("ListWidget", new QListWidget)),
      version_list_type_label(plain_label(app.tr_text("Version: Vanilla"), TextRole::Muted)),
      version_list_label(plain_label(app.tr_text("Select a version to continue:"), TextRole::Heading)),
      version_list(named("ListWidget", new QListWidget)),
      create_profile_button(named("Button", primary_button(app.tr_text("Create Profile")))),
      refresh_button(named("Button", new QPushButton(app.tr_text("Refresh")))),
      install_java_button(named("Button", new QPushButton(app.tr_text("Install Java")))), app_(app), loads_(app, this),
      creator_(app, this)
{
    mod_loader_icon_label->setPixmap(app.get_icon(app.icon_dir() / "mod_loader_temp.png").pixmap(LOADER_PICTURE_SIZE));
    version_list->setUniformItemSizes(true);
    mod_loader_version_list->setUniformItemSizes(true);
    build_layout();
    connect_widgets();
    init_all();
}

void CreateProfilePage::build_layout()
{
    auto* versions = new QVBoxLayout;
    versions->setSpacing(metrics::SPACE_S);
    versions->addWidget(version_list_label);
    versions->addWidget(version_list);

    auto* content = new QHBoxLayout;
    content->setSpacing(metrics::SPACE_L);
    content->addLayout(versions, 2);
    content->addLayout(build_loader_column(), 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(metrics::SPACE_S);
    buttons->addWidget(version_list_type_label);
    buttons->addStretch();
    for (auto* button : {install_java_button, refresh_button, create_profile_button})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_L, metrics::SPACE_M);
    layout->addLayout(content, 1);
    layout->addLayout(buttons);
}

QLayout* CreateProfilePage::build_loader_column()
{
    auto* fields = new QVBoxLayout;
    fields->setSpacing(metrics::SPACE_XS);
    fields->addWidget(mod_loader_label);
    fields->addWidget(mod_loader_dropdown);
    fields->addSpacing(metrics::SPACE_XS);
    fields->addWidget(version_type_label);
    fields->addWidget(version_type_dropdown);
    fields->addStretch();

    auto* choices = new QHBoxLayout;
    choices->setSpacing(metrics::SPACE_M);
    choices->addWidget(mod_loader_icon_label, 0, Qt::AlignTop);
    choices->addLayout(fields, 1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(metrics::SPACE_S);
    column->addLayout(choices);
    column->addWidget(mod_loader_version_label);
    column->addWidget(mod_loader_version_list, 1);
    return column;
}

void CreateProfilePage::connect_widgets()
{
    using Self = CreateProfilePage;
    connect(create_profile_button, &QPushButton::clicked, this, [this] {
        const auto* loader = find_loader(selected_value(mod_loader_dropdown));
        guarded([&] { create_profile(loader && !loader->is_vanilla() ? loader->key : "Minecraft"); });
    });
    connect(install_java_button, &QPushButton::clicked, this,
            [this] { guarded([this] { create_install_jvm_dialog(); }); });
    connect(refresh_button, &QPushButton::clicked, this, &Self::init_all);
    connect(version_type_dropdown, &QComboBox::currentTextChanged, this, &Self::start_load_version_list);
    connect(version_list, &QListWidget::currentTextChanged, this, &Self::start_load_mod_loader_version);
    connect(mod_loader_dropdown, &QComboBox::currentTextChanged, this, [this] {
        start_load_mod_loader_version();
        update_mod_loader_icon(mod_loader_dropdown->currentData().toString());
    });
    connect(&creator_, &ProfileCreator::busy_changed, create_profile_button, &QWidget::setDisabled);
}

void CreateProfilePage::init_all()
{
    start_load_type_list();
    start_load_mod_loader_list();
}

void CreateProfilePage::add_dropdown_items(QComboBox* target, const std::vector<std::string>& items) const
{
    const auto label_of = [&](const std::string& value) {
        if (target == version_type_dropdown && VERSION_TYPE_LABELS.contains(value))
            return app_.tr_text(VERSION_TYPE_LABELS.at(value));
        const auto* loader = target == mod_loader_dropdown ? find_loader(value) : nullptr;
        return loader && loader->is_vanilla() ? app_.tr_text(loader->key) : to_qt(value);
    };
    for (const auto& value : items)
        target->addItem(label_of(value), to_qt(value));
}

void CreateProfilePage::add_version_row(QListWidget* target, const std::string& id, bool stable) const
{
    const auto label = stable ? app_.tr_text("{version} (stable)", {{"version", id}}) : to_qt(id);
    insert_version_row(target, target->count(), label, to_qt(id));
}

void CreateProfilePage::start_load_type_list()
{
    loads_.load_root_manifest([this](const std::optional<Json>& manifest) {
        if (manifest)
            show_types(*manifest);
    });
}

void CreateProfilePage::show_types(const Json& root_manifest)
{
    std::vector<std::string> types;
    try {
        types = version_types_of(root_manifest);
    } catch (const NoVersionFoundException&) {
        // The exception's own words are for a fault of the launcher's; here the vendor's list came without a version.
        return warn(
            app_.tr_text("The list of Minecraft versions that arrived is empty. Press Refresh to fetch it again."));
    } catch (const std::exception&) {
        const auto error = describe_loader_error(std::current_exception(), app_);
        return warn(app_.tr_text("Unable to read version types: {error}", {{"error", error}}));
    }
    {
        const QSignalBlocker blocker(version_type_dropdown);
        version_type_dropdown->clear();
        add_dropdown_items(version_type_dropdown, types);
        version_type_dropdown->setCurrentIndex(std::max(0, version_type_dropdown->findData("release")));
    }
    start_load_version_list();
}

void CreateProfilePage::start_load_version_list()
{
    const auto type = selected_value(version_type_dropdown);
    if (type.empty())
        return warn(app_.tr_text("No type selected."));
    loads_.load_root_manifest([this, type](const std::optional<Json>& manifest) {
        if (manifest)
            show_versions(version_ids_of(*manifest, type));
    });
}

void CreateProfilePage::show_versions(const std::vector<std::string>& ids)
{
    // Emptying the list changes its selection too, and must not count as the player having chosen nothing.
    {
        const QSignalBlocker blocker(version_list);
        version_list->clear();
    }
    for (const auto& id : ids)
        add_version_row(version_list, id);
    version_list->setCurrentRow(0);
    if (ids.empty())
        start_load_mod_loader_version();
}

void CreateProfilePage::start_load_mod_loader_list()
{
    // Its first entry brings a picture, which the window need not wait for.
    QTimer::singleShot(0, this, &CreateProfilePage::show_loaders);
}

void CreateProfilePage::show_loaders()
{
    {
        const QSignalBlocker blocker(mod_loader_dropdown);
        mod_loader_dropdown->clear();
    }
    for (const auto& loader : LOADER_LIST)
        add_dropdown_items(mod_loader_dropdown, {loader.key});
}

void CreateProfilePage::start_load_mod_loader_version()
{
    if (const auto* loader = find_loader(selected_value(mod_loader_dropdown)))
        load_builds_of(*loader);
}

void CreateProfilePage::load_builds_of(const LoaderRow& loader)
{
    loads_.cancel_builds();
    mod_loader_version_list->clear();
    if (loader.is_vanilla())
        return;
    const auto version = selected_value(version_list);
    if (version.empty())
        return warn(app_.tr_text("No version selected."));

    loads_.load_builds(
        std::string(loader.loader_name), version,
        [this](const std::vector<LoaderBuild>& builds) { show_builds(builds); },
        [this, name = loader_display_name(std::string(loader.loader_name))](const std::exception_ptr& error) {
            Q_EMIT app_.widget_manager().signal.show_error_message(describe_load_failure(error, name));
        });
}

void CreateProfilePage::show_builds(const std::vector<LoaderBuild>& builds)
{
    for (const auto& [version, stable] : builds)
        add_version_row(mod_loader_version_list, version, stable);
    mod_loader_version_list->setCurrentRow(0);
}

QString CreateProfilePage::describe_load_failure(const std::exception_ptr& error, const std::string& loader) const
{
    if (is_error<LoaderUnsupportedSpecificVersion>(error))
        return describe_loader_error(error, app_);
    // It came, so it is no version manifest that failed to be fetched.
    if (is_refused_for_size(error))
        return app_.tr_text("Unable to load {loader} versions: {error}",
                            {{"loader", loader}, {"error", describe_loader_error(error, app_)}});
    App::logger.warning("Unable to load the loader versions: {}", message_of(error));
    if (is_error<VersionManifestFetchException>(error) || is_error<VersionManifestException>(error))
        return app_.tr_text("Failed to fetch version manifest: {error}", {{"error", user_message_of(error)}});
    return app_.tr_text("An unexpected error occurred while fetching version manifest: {error}",
                        {{"error", message_of(error)}});
}

void CreateProfilePage::update_mod_loader_icon(const QString& loader_name)
{
    const auto* loader = find_loader(to_std(loader_name));
    if (!loader)
        return App::logger.warning("Mod Loader {} not found", loader_name);

    const auto ratio = devicePixelRatioF();
    auto picture = app_.get_picture(app_.icon_dir() / loader->icon, LOADER_PICTURE_SIZE)
                       .scaled(LOADER_PICTURE_SIZE * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    mod_loader_icon_label->setPixmap(picture);
}

void CreateProfilePage::create_profile(const QString& profile_prefix)
{
    // The lists may be refilled while the question is open, so all that was selected is read first.
    const auto version = selected_value(version_list);
    const auto type = selected_value(version_type_dropdown);
    const auto key = selected_value(mod_loader_dropdown);
    const auto build = selected_value(mod_loader_version_list);
    if (version.empty())
        return warn(app_.tr_text("Selected a version before creating profile."));
    const auto* loader = find_loader(key);
    if (!loader) {
        Q_EMIT app_.widget_manager().signal.show_error_message(
            app_.tr_text("Loader {loader} not found.", {{"loader", key.empty() ? "None" : key}}));
        return;
    }

    const auto profile = ask_profile_info(profile_prefix + ' ' + to_qt(version));
    if (!profile)
        return;
    if (profile->name.empty())
        warn(app_.tr_text("Profile name cannot be empty."));
    else if (loader->is_vanilla())
        creator_.create_vanilla(*profile, version, type);
    else
        creator_.create_modded(*profile, {std::string(loader->loader_name), version, build});
}

std::optional<NewProfile> CreateProfilePage::ask_profile_info(const QString& default_name)
{
    Modal<AskProfileInfoDialog> dialog(app_, app_.tr_text("Create Profile"), default_name, this);
    if (!dialog.accepted())
        return std::nullopt;

    NewProfile profile{.name = to_std(dialog->profile_name_input->text().trimmed())};
    if (dialog->use_profile_isolation->isChecked())
        profile.game_dir = fs::weakly_canonical(fs::absolute(app_.work_dir()) / "profiles" / random_id());
    return profile;
}

void CreateProfilePage::create_install_jvm_dialog()
{
    const auto version = version_shown_in(version_list->currentItem());
    if (version.empty())
        return open_install_java_dialog({});

    install_java_button->setEnabled(false);
    run_async(
        this, "java-requirement",
        [&manifests = app_.game_manager().manifest(), version] { return manifests.resolve_manifest(version); },
        [this](const std::optional<ResolvedVersionManifest>& resolved) {
            open_install_java_dialog(resolved ? resolved->manifest : Json());
        },
        [this, version](const std::exception_ptr& error) {
            App::logger.warning("Unable to resolve Java requirement for {}: {}", version, message_of(error));
            open_install_java_dialog({});
        });
}

void CreateProfilePage::open_install_java_dialog(const Json& manifest)
{
    install_java_button->setEnabled(true);
    dialog = new InstallJavaDialog(app_, manifest, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void CreateProfilePage::warn(const QString& text)
{
    Q_EMIT app_.widget_manager().signal.show_warning_message(text);
}

} // namespace brackwood
