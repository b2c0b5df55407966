/*
 * Turns the edited settings sections into JSON objects that can be compared key by key, and writes
 * only the keys that differ back into the settings store, undoing the change in memory when a step
 * fails.
 */
#include "pages/settings/editable_settings.hpp"

#include "manager/settings/settings_manager.hpp"

namespace brackwood {
namespace {

template <class... Records>
Json dump_sections(const Records&... records)
{
    auto sections = Json::object();
    ((sections[Records::SECTION] = Records::model().dump(records)), ...);
    return sections;
}

void set_sections(SettingsManager& settings, const Json& sections)
{
    for (const auto& [name, values] : sections.items())
        settings.set(name, values);
}

// If original and edited both hold "left" for a key while stored holds "top", "top" stays: only a
// difference between the first two counts as an edit.
Json overlay_edits(Json stored, const Json& original, const Json& edited)
{
    for (const auto& [section, values] : edited.items()) {
        for (const auto& [key, value] : values.items()) {
            if (value != original[section][key])
                stored[section][key] = value;
        }
    }
    return stored;
}

} // namespace

EditableSettings EditableSettings::stored_in(const SettingsManager& settings)
{
    return {settings.get<GeneralSettings>(), settings.get<PageBarSettings>(), settings.get<GameSettings>(),
            settings.get<AppearanceSettings>(), settings.get<AccountSettings>()};
}

Json EditableSettings::dump() const
{
    return dump_sections(general, page_bar, game, appearance, account);
}

void save_edits(SettingsManager& settings, const EditableSettings& original, const EditableSettings& edited)
{
    const auto previous = EditableSettings::stored_in(settings).dump();
    const auto pending = overlay_edits(previous, original.dump(), edited.dump());
    // Validation comes before the first set, so when it throws nothing has been changed yet and
    // nothing needs to be put back.
    settings.validate(pending);
    try {
        set_sections(settings, pending);
        settings.save();
    } catch (...) {
        set_sections(settings, previous);
        throw;
    }
}

} // namespace brackwood
