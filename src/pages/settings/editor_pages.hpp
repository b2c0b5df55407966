/*
 * Declares the sub-pages whose widgets can be edited, with the words for their choices. The label
 * tables only translate: which values a combo offers, and in which order, comes from the settings
 * manager, and a value without an entry is shown as it is. The widgets are public because the
 * settings page reaches into some of them.
 */
#pragma once

#include "core_lib/i18n.hpp"
#include "pages/settings/settings_widgets.hpp"

#include <filesystem>

class QLineEdit;
class QSpinBox;

namespace brackwood {

// The labels of the choices of the sub-pages, in the order of the values that the settings allow.
inline constexpr ChoiceLabel LANGUAGE_LABELS[]{{"en", tr_key("English")}, {"zh-TW", tr_key("Chinese (Traditional)")}};
inline constexpr ChoiceLabel POSITION_LABELS[]{
    {"left", tr_key("Left")}, {"right", tr_key("Right")}, {"top", tr_key("Top")}, {"bottom", tr_key("Bottom")}};
inline constexpr ChoiceLabel CREDENTIALS_SAVE_METHODS[]{{"system-keyring", tr_key("Use system keyring")},
                                                        {"file", tr_key("Save as a regular file")}};
inline constexpr ChoiceLabel COMPATIBILITY_MODE_LABELS[]{{"none", tr_key("Disabled")},
                                                         {"official-launcher", tr_key("Minecraft Launcher")}};
inline constexpr ChoiceLabel LAUNCH_ACTION_LABELS[]{{"close", tr_key("Close launcher window")},
                                                    {"stay-open", tr_key("Keep launcher open")},
                                                    {"minimize", tr_key("Minimize launcher window")}};

// Covers the fields of two sections, general and page_bar.
class GeneralSubPage : public SettingsSubPage {
public:
    GeneralSubPage(GuiApp& app, const EditableSettings& current);

    void write_to(EditableSettings& settings) const override;

    // These pointers are set in the constructor's body and have no value before that. The widgets
    // belong to the page's widget tree and go when the page goes.
    QComboBox* language_combo;
    QCheckBox* reset_to_last_used_page;
    // Moved from outside when the player drags the bar, see SettingsPage::follow_page_bar.
    QComboBox* pagebar_position_combo;
    QComboBox* compatibility_mode_combo;

private:
    void add_directory(const QString& label, const std::filesystem::path& directory);
};

// Covers the game section as a whole; write_to replaces all of it.
class GameSubPage : public SettingsSubPage {
public:
    GameSubPage(GuiApp& app, const EditableSettings& current);

    void write_to(EditableSettings& settings) const override;

    QCheckBox* verify_hash_on_download;
    QCheckBox* verify_hash_on_launch;
    QCheckBox* open_log_view_when_launch;
    QComboBox* action_after_launch;
};

class AccountSubPage : public SettingsSubPage {
public:
    AccountSubPage(GuiApp& app, const EditableSettings& current);

    /// An empty field is valid: it stands for the built-in id.
    bool is_client_id_valid() const;
    void write_to(EditableSettings& settings) const override;

    QCheckBox* enable_token_updater_checkbox;
    // In minutes, while the settings hold seconds.
    QSpinBox* token_refresh_interval;
    // Set back from outside when moving the tokens to the new store fails.
    QComboBox* credentials_save_method;
    QLineEdit* client_id_edit;

private:
    std::string client_id_text() const;
};

} // namespace brackwood
