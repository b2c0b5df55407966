#include "pages/settings/appearance_page.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/picture.hpp"
#include "pages/gui_app.hpp"
#include "pages/settings/editable_settings.hpp"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>

namespace brackwood {
namespace {

constexpr QSize PREVIEW_SIZE(320, 180);

QString image_patterns()
{
    QStringList patterns;
    for (const auto& format : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(format);
    return patterns.join(' ');
}

/// Kept at the size at which the launch page can show it: a phone's photo would be a PNG of hundreds of megabytes.
std::string copy_background(const fs::path& source, const fs::path& folder)
{
    const auto image = read_picture(source, screen_cover());
    if (image.isNull())
        throw ValueError(tr_key("Image format is not supported."));
    fs::create_directories(folder);
    const auto target = fs::canonical(folder) / (random_id() + ".png");
    StagedFile staged(target);
    staged.create().close(); // Claimed, so that what a killed save leaves is cleared.
    if (!image.save(to_qt(staged.path()), "PNG"))
        throw FileError(std::errc::io_error, tr_key("Unable to save background image."));
    staged.commit();
    return target.string();
}

} // namespace

AppearanceSubPage::AppearanceSubPage(GuiApp& app, const EditableSettings& current)
    : SettingsSubPage(app, app.tr_text("Appearance")), theme_combo(new QComboBox),
      background_preview(named_label({}, "settingsBackgroundPreview")),
      launch_background(current.appearance.launch_background)
{
    add_theme_section(current.appearance.theme);
    add_background_section();
}

void AppearanceSubPage::write_to(EditableSettings& settings) const
{
    settings.appearance = {.theme = current_value(theme_combo), .launch_background = launch_background};
}

void AppearanceSubPage::showEvent(QShowEvent* event)
{
    // A theme folder may have been added since the page was last open.
    list_themes(current_value(theme_combo));
    // Not at construction: decoding a large picture would hold up every start.
    if (background_preview->pixmap().isNull())
        update_background_preview();
    SettingsSubPage::showEvent(event);
}

void AppearanceSubPage::add_theme_section(const std::string& current_theme)
{
    add_section_title(app_.tr_text("Theme"));
    list_themes(current_theme);
    connect(theme_combo, &QComboBox::currentIndexChanged, this, [this] {
        Q_EMIT edited();
        guarded([this] { app_.apply_theme(current_value(theme_combo)); });
    });
    add_editor(theme_combo);
    add_help_text(app_.tr_text("Add theme folders containing theme.toml and palette.toml to: {path}",
                               {{"path", app_.user_themes_dir()}}));
}

/// Listing again is no choice of the player's, so it neither applies a theme nor counts as an edit.
void AppearanceSubPage::list_themes(const std::string& selected)
{
    const QSignalBlocker quiet(theme_combo);
    theme_combo->clear();
    for (const auto& [id, name] : app_.available_themes())
        theme_combo->addItem(app_.tr_text(name), to_qt(id));
    // A theme whose folder has gone stays the choice until the player makes another.
    if (theme_combo->findData(to_qt(selected)) < 0 && !selected.empty())
        theme_combo->addItem(to_qt(selected), to_qt(selected));
    select_value(theme_combo, selected);
}

void AppearanceSubPage::add_background_section()
{
    add_section_title(app_.tr_text("Launch page background"));
    background_preview->setFixedSize(PREVIEW_SIZE);
    background_preview->setAlignment(Qt::AlignCenter);
    content_layout->addWidget(background_preview);

    auto* choose = new QPushButton(app_.tr_text("Choose background image"));
    auto* restore = new QPushButton(app_.tr_text("Restore default background"));
    connect(choose, &QPushButton::clicked, this, &AppearanceSubPage::choose_launch_background);
    connect(restore, &QPushButton::clicked, this, [this] { set_launch_background({}); });

    auto* row = new QHBoxLayout;
    row->addWidget(choose);
    row->addWidget(restore);
    row->addStretch();
    content_layout->addLayout(row);
}

void AppearanceSubPage::update_background_preview()
{
    const auto path = launch_background.empty() ? app_.icon_dir() / "profile_default.png" : fs::path(launch_background);
    const qreal ratio = devicePixelRatio();
    const QSize shown = PREVIEW_SIZE * ratio;
    // Decoded off the window's thread, which never waits on a picture's decoder.
    preview_load_.start(
        "Background preview",
        [path, shown] { return read_one_picture({.source = path, .options = {.fit = shown, .auto_transform = true}}); },
        [this, shown, ratio](const PictureResult& result) {
            auto picture = QPixmap::fromImage(result.image);
            if (!picture.isNull()) {
                picture = picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                picture.setDevicePixelRatio(ratio);
            }
            background_preview->setPixmap(picture);
        });
}

void AppearanceSubPage::choose_launch_background()
{
    // A change of language replaces this sub-page, so the dialog belongs to the window.
    const QPointer<AppearanceSubPage> self(this);
    const auto filter = app_.tr_text("Images") + " (" + image_patterns() + ")";
    const auto source = QFileDialog::getOpenFileName(window(), app_.tr_text("Choose background image"), {}, filter);
    if (!self || source.isEmpty())
        return;
    // Decoded and copied off the window's thread, which never waits on a picture's decoder.
    copy_load_.start(
        "Background copy",
        [source = to_path(source), folder = app_.work_dir() / "backgrounds"] {
            return copy_background(source, folder);
        },
        [this](std::string copy) { set_launch_background(std::move(copy)); },
        [this](const std::exception_ptr& error) {
            // The reasons of the copy and of the picture's reader are in the catalogue.
            messagebox::warning(this, app_.tr_text("Settings error"), app_.tr_text(to_qt(message_of(error))));
        });
}

void AppearanceSubPage::set_launch_background(std::string path)
{
    launch_background = std::move(path);
    update_background_preview();
    Q_EMIT edited();
}

} // namespace brackwood
