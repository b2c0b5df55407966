#pragma once

#include "manager/settings/models.hpp"

namespace brackwood {

class SettingsManager;

/// The five sections that the Settings page edits.
struct EditableSettings {
    static EditableSettings stored_in(const SettingsManager& settings);

    /// An object of sections.
    Json dump() const;

    GeneralSettings general;
    PageBarSettings page_bar;
    GameSettings game;
    AppearanceSettings appearance;
    AccountSettings account;
};

/// Stores and saves the keys in which `edited` differs from `original`, so that whatever else has changed in the
/// meantime stays. When this throws, the settings in memory are as they were.
void save_edits(SettingsManager& settings, const EditableSettings& original, const EditableSettings& edited);

} // namespace brackwood
