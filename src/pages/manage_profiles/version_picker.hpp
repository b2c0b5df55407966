#pragma once

#include "core_lib/i18n.hpp"
#include "manager/game/manifest_manager.hpp"

class QComboBox;

namespace brackwood {

/// The editor's two drop-downs: Type filters what Version lists.
class VersionPicker : public QObject {
    Q_OBJECT

public:
    /// (label, the `source` of the versions listed under it)
    static constexpr std::array<std::pair<const char*, const char*>, 3> VERSION_CATEGORIES{
        {{tr_key("Vanilla"), "vanilla"}, {tr_key("Modded"), "modded"}, {tr_key("Custom"), "custom"}}};

    VersionPicker(const App& app, QWidget* parent);

    /// Selects a profile's version. One that is not among the options joins them as unavailable.
    void show_version(const std::string& version_id, const std::string& version_type);

    /// Replaces the options under the player's hands: what is chosen stays chosen.
    void update_options(std::vector<AvailableVersion> options);

    std::optional<AvailableVersion> current() const;

    QComboBox* const type_dropdown;
    QComboBox* const version_dropdown;
    std::vector<AvailableVersion> version_options;

private:
    AvailableVersion ensure_option(const AvailableVersion& version);
    void select(const AvailableVersion& version);
    void filter_versions();

    std::optional<AvailableVersion> stored_version_;
};

} // namespace brackwood
