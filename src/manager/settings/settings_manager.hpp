#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/common/toml.hpp"
#include "manager/settings/models.hpp"

#include <memory>
#include <mutex>

namespace brackwood {

/// The validated values of one section. Never changed once stored, so a reader may keep it.
struct Section {
    const SectionModel* model;
    Json values; ///< Every field in declared order; null for an absent one.
};

/// The launcher's configuration: one validated section for each table of one TOML file.
/// Any thread may read; only the GUI thread changes or saves.
///
///     auto game = settings.get<GameSettings>();
///     game.verify_hash_on_launch = false;
///     settings.set(game);
///     settings.save();
class SettingsManager {
public:
    using OptionalPath = std::optional<fs::path>;

    explicit SettingsManager(OptionalPath path = std::nullopt);
    virtual ~SettingsManager();

    /// The file last loaded or saved, else the one given at construction.
    const OptionalPath& path() const { return path_; }
    std::vector<std::string> registered_sections() const;

    /// `model` must outlive the manager. A section registered once the settings are loaded, as a plugin's is, holds
    /// what a start would have given it: its table in the file, or else its defaults; throws `ConfigValidationError`
    /// when `model` refuses them, and changes nothing. With `replace`, a section that is registered already takes
    /// `model` and is not loaded until `load` or `set`: `get` and `save` refuse it meanwhile.
    virtual void register_section(const std::string& section, const SectionModel& model, bool replace = false);

    /// Replaces every section, or none: `ConfigValidationError` lists the problems of all of them.
    virtual void load(const OptionalPath& path = std::nullopt, bool reject_unknown = false);
    /// With `prevent_save`, `save` writes nothing from now on, which protects a file that failed to load.
    virtual void load_defaults(bool prevent_save = false);
    /// Tables of the file that no registered section knows, a plugin's own for one, go back where they were.
    virtual fs::path save(const OptionalPath& path = std::nullopt);

    /// Whether the section holds the defaults that stand in for a file that could not be loaded. They are then no
    /// choice of the player's, and nothing is to be done on their behalf. Any other value stored since is.
    bool holds_forced_defaults(const std::string& section) const;

    virtual std::shared_ptr<const Section> get(const std::string& section) const;
    /// Keys that `values` lacks take their defaults, not their current values. Throws `ValidationError`.
    virtual std::shared_ptr<const Section> set(const std::string& section, const Json& values);

    template <class Record>
    Record get() const
    {
        return Record::model().build(get_as(Record::SECTION, Record::model())->values);
    }

    template <class Record>
    void set(const Record& record)
    {
        set(Record::SECTION, Record::model().dump(record));
    }

    /// Changes some keys of a section and stores it.
    template <class Record>
    void update(const std::invocable<Record&> auto& change)
    {
        auto record = get<Record>();
        change(record);
        set(record);
    }

    /// `get`, which also insists that the section is an instance of `model`.
    std::shared_ptr<const Section> get_as(const std::string& section, const SectionModel& model) const;

    const SectionModel& model_of(const std::string& section) const { return *entry(section).model; }

    /// The values that a field allows, in declared order. "window.mode" names a field of a nested table.
    virtual std::vector<std::string> choices(const std::string& section, const std::string& field) const;
    /// Tests an object of sections as `load` would, and stores nothing.
    virtual void validate(const Json& data, bool reject_unknown = true) const;

private:
    struct Entry {
        std::string name;
        const SectionModel* model;
        std::shared_ptr<const Section> loaded;
        bool defaults_forced = false;
    };

    std::shared_ptr<const Section> carried_over(const std::string& section, const SectionModel& model) const;
    std::vector<Entry> snapshot() const;
    Entry entry(const std::string& section) const;
    std::vector<Entry> validated(const Json& data) const;
    void store(std::vector<Entry> entries);
    void refuse_unregistered(const Json& data, std::string_view what) const;
    fs::path resolve_path(const OptionalPath& path) const;

    OptionalPath path_;
    bool prevent_save_ = false;
    bool loaded_ = false;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<TomlPassage> kept_;        ///< From the file last loaded.
    Json unknown_tables_ = Json::object(); ///< The same as values, for a section that is registered later.
};

/// Registers the launcher's six sections, in the order in which the file lists them.
void register_launcher_sections(SettingsManager& settings);

} // namespace brackwood
