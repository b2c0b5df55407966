/*
 * Fills a form with one profile and reads it back as an update request. `set_detail` writes the
 * profile into the widgets and keeps a copy in `shown_`; `request` checks the widgets and collects
 * what they hold; `changes` starts from `request` and drops the fields that still match the copy.
 * The icon has no visible text field, so its value travels through the hidden `icon_edit`. The
 * widgets are created in the constructor's initializer list, and the `build_` helpers then arrange
 * them.
 */
#include "pages/manage_profiles/profile_editor.hpp"

#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"
#include "pages/manage_profiles/version_picker.hpp"
#include "pages/profile_icon_label.hpp"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace brackwood {
namespace {

// The upper end of both resolution boxes. The lower end, 0, is not a size but stands for the
// default.
constexpr int MAX_DIMENSION = 16384;

/// An ordinary line edit cuts its text at 32,767 characters, and a save would store what is left.
QLineEdit* unlimited_line_edit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

// The special text replaces the lowest value of the range, so 0 reads as "Default". `request`
// depends on this when it turns 0 by 0 into no resolution.
QSpinBox* dimension_spin(const App& app, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, MAX_DIMENSION);
    spin->setSpecialValueText(app.tr_text("Default"));
    spin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return spin;
}

// Setting the text leaves the cursor at its end, and a field that is too narrow would then show
// the tail of a long path. Moving the cursor to 0 scrolls back to the beginning.
void show_from_start(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

std::string trimmed_text(const QLineEdit* edit)
{
    return to_std(edit->text().trimmed());
}

} // namespace

// The initializers use the parameter `app`, since `app_` is declared after the widgets and is set
// only after them. The helpers called from the body can rely on `app_` and on every widget.
ProfileEditor::ProfileEditor(App& app, QWidget* parent)
    : QFrame(parent), profile_icon(new ProfileIconLabel(app.icon_dir(), metrics::ICON_XL, this)),
      name_edit(unlimited_line_edit(this)), replace_icon_btn(new QPushButton(app.tr_text("Replace Icon"), this)),
      reset_icon_btn(new QPushButton(app.tr_text("Reset Icon"), this)), versions(new VersionPicker(app, this)),
      game_dir_edit(unlimited_line_edit(this)), java_args_edit(unlimited_line_edit(this)),
      icon_edit(unlimited_line_edit(this)), width_spin(dimension_spin(app, this)),
      height_spin(dimension_spin(app, this)),
      add_version_button(new QPushButton(app.tr_text("Add Modded Version"), this)),
      open_button(new QPushButton(app.tr_text("Open Profile Folder"), this)),
      import_button(new QPushButton(app.tr_text("Import Mods…"), this)), plugin_actions(new QHBoxLayout),
      duplicate_button(new QPushButton(app.tr_text("Duplicate"), this)),
      delete_button(new QPushButton(app.tr_text("Delete"), this)),
      save_button(primary_button(app.tr_text("Save Changes"), this)), app_(app)
{
    setObjectName("profileEditor");
    icon_edit->hide();
    icon_edit->setEchoMode(QLineEdit::NoEcho); // Spares it from laying out a whole picture as text.
    plugin_actions->setSpacing(metrics::SPACE_S);
    // Takes the free width, so buttons inserted before it stay together at the left.
    plugin_actions->addStretch();

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, 0, 14);
    layout->addLayout(build_head());
    layout->addLayout(build_form());
    layout->addLayout(build_file_actions());
    layout->addLayout(plugin_actions);
    layout->addLayout(build_actions());
}

void ProfileEditor::set_detail(const ProfileDetail& profile)
{
    // The baseline that `changes` compares with. It is replaced together with the widgets'
    // contents; a baseline from another profile would make untouched fields look edited.
    shown_ = profile;
    show_from_start(name_edit, to_qt(profile.name));
    set_icon(profile.icon);
    versions->show_version(profile.version_id, profile.version_type);
    // On Windows the path appears with backslashes even if it is stored with slashes. `changes`
    // compares both in one notation, so this conversion does not count as an edit.
    show_from_start(game_dir_edit, QDir::toNativeSeparators(to_qt(profile.game_dir.value_or(""))));
    show_from_start(java_args_edit, to_qt(profile.java_args));
    const WindowSize resolution = profile.resolution.value_or(WindowSize{});
    width_spin->setValue(resolution.width);
    height_spin->setValue(resolution.height);
}

// Keeps the hidden text and the picture in step, as `request` reads the icon from the text alone.
// It leaves `shown_` as it is, so an icon chosen by the player differs from the baseline and is
// saved.
void ProfileEditor::set_icon(const std::string& value)
{
    icon_edit->setText(to_qt(value));
    profile_icon->set_icon(value);
}

UpdateProfileRequest ProfileEditor::request() const
{
    const WindowSize resolution{width_spin->value(), height_spin->value()};
    // Exactly one zero is refused: 854 by 0 compares false with true and throws. 0 by 0 passes as
    // the default, and 854 by 480 passes as a size.
    if ((resolution.width == 0) != (resolution.height == 0))
        throw ValueError(to_std(app_.tr_text("Set both resolution values, or set both to Default.")));
    // Nothing is selected when the chosen category lists no versions.
    const auto version = versions->current();
    if (!version)
        throw ValueError(to_std(app_.tr_text("Select a version.")));

    const std::string game_dir = trimmed_text(game_dir_edit);
    // The Java arguments are passed on as typed, while name, directory and icon lose the blanks
    // around them. A directory field that is empty or blank becomes no directory instead of an
    // empty path.
    return {.name = trimmed_text(name_edit),
            .version_id = version->id,
            .version_type = version->version_type,
            .game_dir = game_dir.empty() ? std::nullopt : std::optional<fs::path>(game_dir),
            .java_args = to_std(java_args_edit->text()),
            .icon = trimmed_text(icon_edit),
            .resolution = resolution.width == 0 ? std::nullopt : std::optional(resolution)};
}

UpdateProfileRequest ProfileEditor::changes() const
{
    auto changes = request();
    // Before the first `set_detail` there is nothing to compare with, so the full request is
    // returned.
    if (!shown_)
        return changes;
    // Brings both paths to forward slashes, and turns a missing path into an empty string. On
    // Windows, C:\games\a and C:/games/a therefore count as equal.
    const auto generic = [](const std::optional<fs::path>& path) { return path.value_or("").generic_string(); };
    // `request` has trimmed the name, so the stored one is trimmed too. Otherwise a stored name
    // with a blank at its end would be rewritten by a save that did not touch it.
    if (changes.name == to_std(to_qt(shown_->name).trimmed()))
        changes.name.reset();
    // A version's type goes with it, and the list may classify the stored version differently from the file.
    if (changes.version_id == shown_->version_id) {
        changes.version_id.reset();
        changes.version_type.reset();
    }
    // Only an equal directory is dropped. If the player clears a stored /games/a, an empty string
    // meets "/games/a", and the request keeps the empty value so that the directory can be
    // removed.
    if (generic(changes.game_dir.value) == generic(shown_->game_dir))
        changes.game_dir = {};
    if (changes.java_args.value == shown_->java_args)
        changes.java_args = {};
    if (changes.icon == shown_->icon)
        changes.icon.reset();
    if (changes.resolution.value == shown_->resolution)
        changes.resolution = {};
    return changes;
}

// Like the other helpers, returns a layout without a parent; the constructor's `addLayout` takes
// ownership. The widgets in it belong to the editor already.
QLayout* ProfileEditor::build_head()
{
    auto* icon_actions = new QHBoxLayout;
    icon_actions->addWidget(replace_icon_btn);
    icon_actions->addWidget(reset_icon_btn);

    auto* beside_icon = new QVBoxLayout;
    beside_icon->setSpacing(metrics::SPACE_S);
    beside_icon->addWidget(name_edit);
    beside_icon->addLayout(icon_actions);

    auto* head = new QHBoxLayout;
    head->addWidget(profile_icon);
    head->addLayout(beside_icon);
    return head;
}

QLayout* ProfileEditor::build_form()
{
    auto* resolution = new QHBoxLayout;
    resolution->setSpacing(metrics::SPACE_S);
    resolution->addWidget(width_spin);
    resolution->addWidget(plain_label("×"));
    resolution->addWidget(height_spin);

    // Each label above its field, so that a long translation or a loader's long version id takes the whole width.
    auto* form = new QFormLayout;
    // Only fields with an expanding size policy grow. The version list has one and fills the row,
    // while the type list is set to `Preferred` and keeps its natural width.
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(metrics::SPACE_M);
    form->addRow(app_.tr_text("Type"), versions->type_dropdown);
    form->addRow(app_.tr_text("Version"), versions->version_dropdown);
    form->addRow(app_.tr_text("Game directory"), game_dir_edit);
    form->addRow(app_.tr_text("Java arguments"), java_args_edit);
    form->addRow(app_.tr_text("Resolution"), resolution);
    return form;
}

QLayout* ProfileEditor::build_file_actions()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(metrics::SPACE_S);
    grid->addWidget(add_version_button, 0, 0);
    grid->addWidget(open_button, 0, 1);
    // Row 1, column 0, one row high and two columns wide: the button spans the two above it, which
    // share the width through their equal stretch.
    grid->addWidget(import_button, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

QLayout* ProfileEditor::build_actions()
{
    delete_button->setObjectName("dangerButton");
    delete_button->setProperty("danger", true);
    save_button->setObjectName("saveProfileButton");

    auto* actions = new QHBoxLayout;
    actions->setSpacing(metrics::SPACE_S);
    actions->addWidget(duplicate_button);
    actions->addWidget(delete_button);
    // Pushes the save button to the right edge, apart from the delete button.
    actions->addStretch();
    actions->addWidget(save_button);
    return actions;
}

} // namespace brackwood
