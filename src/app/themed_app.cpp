#include "app/themed_app.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/qt/hack.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/picture.hpp"
#include "core_lib/qt/picture_decoder.hpp"
#include "core_lib/qt/style_sheet.hpp"
#include "manager/settings/settings_manager.hpp"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace brackwood {
namespace {

// Widgets remember where their look came from, so that a change of theme can load it again.
constexpr const char* QSS_PATH_PROPERTY = "qssRelativePath";
constexpr const char* ICON_PATH_PROPERTY = "themeIconPath";
constexpr const char* ICON_UNTINTED_PROPERTY = "themeIconNoColorChange";

/// Guarded, because a missing resource opens a box, and any widget can be deleted while that is open.
std::vector<QPointer<QWidget>> all_widgets()
{
    const auto widgets = QApplication::allWidgets();
    return {widgets.begin(), widgets.end()};
}

QIcon warning_icon()
{
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

/// The launcher's own pictures, which shipped with it, are decoded here; any other by the picture's decoder, which a
/// plugin that asks on the window's thread waits for. What cannot be decoded is a null picture; what the reader
/// refuses, or finds no decoder for, throws why.
QImage read_icon_picture(const fs::path& path, bool own, const PictureOptions& options = {})
{
    return own ? read_own_picture(path) : read_picture(path, options);
}

QPixmap load_picture(const fs::path& path, bool own)
{
    return QPixmap::fromImage(read_icon_picture(path, own));
}

/// The side at which a drawing from outside is drawn for an icon: enough for one of 128 pixels on a screen of two
/// device pixels to each, and scaled down smoothly to any smaller size.
constexpr int OUTSIDE_DRAWING_SIDE = 256;

/// How an icon is asked of the picture's decoder: a drawing large enough to stay sharp. The launcher's own pictures are
/// decoded as they stand, and their format is not asked, since every start loads a score of them.
PictureOptions icon_options(const fs::path& path, bool own)
{
    if (own)
        return {};
    QImageReader reader(to_qt(path));
    reader.setDecideFormatFromContent(true);
    const auto format = picture_format(reader);
    if (format != "svg" && format != "svgz")
        return {};
    return {.fit = {OUTSIDE_DRAWING_SIDE, OUTSIDE_DRAWING_SIDE}, .grow_drawing = true};
}

/// `own` for a file of the program itself: a drawing from anywhere else is drawn by the launcher's reader, never by
/// Qt's icon engine, which would follow what it names.
QIcon load_icon(const fs::path& path, bool no_color_change, bool own)
{
    // Given a file name, a QIcon that cannot draw anything still claims to be an icon; one that cannot be decoded is
    // empty instead. Only a drawing of the program's keeps its file name, to stay sharp at every size. A picture that
    // the reader refuses for what it would cost throws its reason.
    const auto picture = QPixmap::fromImage(read_icon_picture(path, own, icon_options(path, own)));
    if (!no_color_change && path.extension() == ".png" && is_light_theme()) {
        if (picture.isNull())
            throw FileError(std::errc::no_such_file_or_directory, fmt::format("Unable to load image: {}", path));
        return tinted_pixmap(picture);
    }
    if (picture.isNull())
        return {};
    return own && to_lower(path.extension().string()).starts_with(".svg") ? QIcon(to_qt(path.generic_string()))
                                                                          : QIcon(picture);
}

/// A package has no colour for links. The platform's blue would be a second accent, and unreadable on a dark window.
void colour_links(QPalette& palette)
{
    const bool is_dark = qGray(palette.window().color().rgb()) < 128;
    palette.setColor(QPalette::Link, palette.highlight().color().lighter(is_dark ? 150 : 90));
}

/// What the relative names in the sheet at `path` may not leave: the folder of its theme, or else its own.
fs::path style_sheet_root(const App& folders, const fs::path& path)
{
    for (const auto& themes : {folders.user_themes_dir(), folders.built_in_themes_dir()}) {
        const auto inside = path.lexically_relative(themes);
        if (!inside.empty() && *inside.begin() != ".." && *inside.begin() != "." &&
            std::next(inside.begin()) != inside.end())
            return themes / *inside.begin();
    }
    return path.parent_path();
}

} // namespace

fs::path locate_style_sheet(const App& folders, const std::optional<fs::path>& package, const fs::path& relative_path)
{
    if (package && is_file(*package / "styles" / relative_path))
        return *package / "styles" / relative_path;
    return folders.styles_path() / relative_path;
}

ExpandedSheet read_style_sheet(const App& folders, const fs::path& path, StylePictures& pictures)
{
    const auto sheet = read_file(path, MAX_WRITTEN_DOCUMENT_BYTES);
    if (!is_valid_utf8(sheet))
        throw ValueError("The file is not UTF-8.");
    const SheetPlaces places{.icon_dir = folders.icon_dir(),
                             .folder = path.parent_path(),
                             .root = style_sheet_root(folders, path),
                             .own = resolves_inside(folders.resources_dir(), path)};
    return expand_style_sheet(to_qt(sheet), places, pictures);
}

ThemedApp::ThemedApp(Options options)
    : GuiApp(std::move(options)), system_palette_(QApplication::palette()),
      style_pictures_(
          [this] {
              if (!style_pictures_folder_)
                  style_pictures_folder_.emplace("style-pictures-", temp_dir());
              return style_pictures_folder_->path();
          },
          read_sheets_again)
{}

std::vector<ThemeEntry> ThemedApp::available_themes()
{
    std::vector<ThemeEntry> themes{{SYSTEM_THEME, tr_key("Follow system settings")}};
    for (const auto& [id, folder] : theme_packages()) {
        try {
            themes.push_back({id, to_qt(read_theme(folder).name)});
        } catch (const std::exception& error) {
            logger.warning("Ignoring invalid theme {}: {}", folder, error.what());
        }
    }
    return themes;
}

void ThemedApp::apply_theme(const std::string& theme)
{
    const auto wanted = theme.empty() ? settings_manager().get<AppearanceSettings>().theme : theme;
    // First, so that the roles which a package leaves alone never come from the previous theme.
    QApplication::setPalette(system_palette_);
    const auto palette = wanted == SYSTEM_THEME ? std::nullopt : package_palette(wanted);
    active_theme_ = palette ? wanted : SYSTEM_THEME;
    if (palette)
        QApplication::setPalette(*palette);

    style_pictures_.begin_theme();
    install_qss("main.qss", std::bind_front(&QApplication::setStyleSheet, qApp), nullptr);
    restyle_widgets();
    reload_toolbutton_icons();
    theme_applied();
}

std::string ThemedApp::active_theme() const
{
    return active_theme_ ? *active_theme_ : settings_manager().get<AppearanceSettings>().theme;
}

fs::path ThemedApp::locate_styles_path(const fs::path& relative_path)
{
    return locate_style_sheet(*this, theme_folder(active_theme()), relative_path);
}

void ThemedApp::apply_qss(const fs::path& qss_relative_path, QWidget* target)
{
    install_qss(qss_relative_path, std::bind_front(&QWidget::setStyleSheet, target), target);
}

void ThemedApp::install_qss(const fs::path& qss_relative_path, const InstallSheet& install, QWidget* owner)
{
    const auto path = locate_styles_path(qss_relative_path);
    if (!path_exists(path)) {
        report_resource_error(nullptr, tr_text("Missing stylesheet file: {path}", {{"path", path}}));
        return;
    }
    try {
        // Once: a copy still being made is named where it will be, and what names it then is read again.
        const auto sheet = read_style_sheet(*this, path, style_pictures_);
        const QPointer<QWidget> guard(owner);
        install(sheet.text);
        if (guard)
            owner->setProperty(QSS_PATH_PROPERTY, to_qt(qss_relative_path));
    } catch (const std::exception& error) {
        report_resource_error(nullptr, tr_text("Unable to apply QSS stylesheet {path}: {error}",
                                               {{"path", path}, {"error", error.what()}}));
    }
}

QIcon ThemedApp::get_icon(const fs::path& path, bool no_color_change)
{
    QIcon icon;
    return load_image(path, {},
                      [&] { icon = load_icon(path, no_color_change, resolves_inside(resources_dir(), path)); })
               ? icon
               : warning_icon();
}

QPixmap ThemedApp::get_picture(const fs::path& path, QSize size, const QString& custom_error)
{
    QPixmap picture;
    const bool own = resolves_inside(resources_dir(), path);
    return load_image(path, custom_error, [&] { picture = load_picture(path, own); }) ? picture
                                                                                      : warning_icon().pixmap(size);
}

void ThemedApp::set_reloadable_toolbutton_icon(QToolButton* button, const fs::path& path, bool no_color_change)
{
    button->setProperty(ICON_PATH_PROPERTY, to_qt(path));
    button->setProperty(ICON_UNTINTED_PROPERTY, no_color_change);
    const QPointer<QToolButton> guard(button);
    const auto icon = get_icon(path, no_color_change);
    if (guard)
        button->setIcon(icon);
}

void ThemedApp::reload_toolbutton_icons()
{
    for (const auto& widget : all_widgets()) {
        auto* button = qobject_cast<QToolButton*>(widget.data());
        const auto path = button ? button->property(ICON_PATH_PROPERTY).toString() : QString();
        if (!path.isEmpty())
            set_reloadable_toolbutton_icon(button, to_path(path), button->property(ICON_UNTINTED_PROPERTY).toBool());
    }
}

void ThemedApp::apply_language(const std::string& language)
{
    if (language == i18n().language())
        return;
    i18n().set_language(language);
    messagebox::info(
        nullptr, "Launcher",
        tr_text("To make all page apply new language. Is recommend to restart the launcher after change it."));
}

std::vector<ThemePackage> ThemedApp::theme_packages()
{
    std::error_code error;
    fs::create_directories(user_themes_dir(), error);
    if (error && !std::exchange(warned_of_themes_folder_, true))
        logger.warning("Unable to create the themes folder {}: {}", user_themes_dir(), error.message());
    return find_theme_packages({built_in_themes_dir(), user_themes_dir()});
}

std::optional<fs::path> ThemedApp::theme_folder(const std::string& theme)
{
    const auto packages = theme_packages();
    const auto found = std::ranges::find(packages, theme, &ThemePackage::id);
    return found == packages.end() ? std::nullopt : std::optional(found->folder);
}

std::optional<QPalette> ThemedApp::package_palette(const std::string& theme)
{
    const auto folder = theme_folder(theme);
    if (!folder) {
        logger.warning("Theme '{}' was not found; using the system theme instead.", theme);
        return std::nullopt;
    }
    try {
        auto palette = read_theme(*folder).palette;
        colour_links(palette);
        return palette;
    } catch (const std::exception& error) {
        logger.warning("Unable to apply theme {}; using the system theme: {}", *folder, error.what());
        return std::nullopt;
    }
}

void ThemedApp::restyle_widgets()
{
    for (const auto& widget : all_widgets()) {
        if (const auto sheet = widget ? widget->property(QSS_PATH_PROPERTY).toString() : QString(); !sheet.isEmpty())
            apply_qss(to_path(sheet), widget);
        if (!widget)
            continue;
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

bool ThemedApp::load_image(const fs::path& path, const QString& when_missing, const std::function<void()>& load)
{
    if (!is_file(path)) {
        report_resource_error(main_window(), when_missing.isEmpty()
                                                 ? tr_text("Missing icon file: {path}", {{"path", path}})
                                                 : when_missing);
        return false;
    }
    try {
        load();
        return true;
    } catch (const std::exception& error) {
        // The picture reader's reasons are in the catalogue.
        report_resource_error(main_window(), tr_text("Failed to load icon {path}: {error}",
                                                     {{"path", path}, {"error", to_std(tr_text(error.what()))}}));
        return false;
    }
}

void ThemedApp::report_resource_error(QWidget* parent, const QString& message) const
{
    messagebox::error(parent, tr_text("Resource Error"), message);
}

} // namespace brackwood
