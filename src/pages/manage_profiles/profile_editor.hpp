#pragma once

#include "manager/profiles/records.hpp"

#include <QFrame>

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace brackwood {

class App;
class ProfileIconLabel;
class VersionPicker;

/// The form of one profile. Edits live in its widgets alone; the page connects the buttons and stores the result.
class ProfileEditor : public QFrame {
    Q_OBJECT

public:
    explicit ProfileEditor(App& app, QWidget* parent = nullptr);

    /// Discards whatever was not saved.
    void set_detail(const ProfileDetail& profile);

    /// Takes the value as it will be stored: image data, a file name, or nothing for the default.
    void set_icon(const std::string& value);

    /// Throws `ValueError`, with a warning for the player, when the form is incomplete.
    UpdateProfileRequest request() const;
    /// The fields of `request` that differ from the profile as it was shown. Another launcher may share the file, and
    /// a key that the player did not touch stays as it wrote it.
    UpdateProfileRequest changes() const;

    ProfileIconLabel* const profile_icon;
    QLineEdit* const name_edit;
    QPushButton* const replace_icon_btn;
    QPushButton* const reset_icon_btn;
    VersionPicker* const versions;
    QLineEdit* const game_dir_edit;
    QLineEdit* const java_args_edit;
    QLineEdit* const icon_edit; ///< Never shown.
    QSpinBox* const width_spin;
    QSpinBox* const height_spin;
    QPushButton* const add_version_button;
    QPushButton* const open_button;
    QPushButton* const import_button;
    QHBoxLayout* const plugin_actions; ///< Ends in a stretch.
    QPushButton* const duplicate_button;
    QPushButton* const delete_button;
    QPushButton* const save_button;

private:
    QLayout* build_head();
    QLayout* build_form();
    QLayout* build_file_actions();
    QLayout* build_actions();

    App& app_;
    std::optional<ProfileDetail> shown_;
};

} // namespace brackwood
