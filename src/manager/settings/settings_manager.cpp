/*
 * Keeps the validated sections of one TOML settings file in memory, and loads, changes and saves
 * them. Sections are registered with a model first; `load`, `load_defaults` or `set` then fills
 * them, and `get` and `save` refuse one that is still empty. The entry list is shared under one
 * mutex: methods copy it or one entry, validate without the lock, and lock again to store the
 * result. Stored sections are immutable and replaced whole, so a reader's pointer keeps its old
 * values after a change. Validation comes before storing, so a refused value leaves the earlier
 * state in place.
 */
#include "manager/settings/settings_manager.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/toml.hpp"

namespace brackwood {
namespace {

std::string sorted_list(std::vector<std::string> names)
{
    std::ranges::sort(names);
    return join(names, ", ");
}

// The reference points into the list that was passed in. For `entries_` it is good only while the
// mutex is held, since a load replaces the list and a registration may move its elements.
auto& find_entry(auto& entries, const std::string& section)
{
    const auto found = std::ranges::find_if(entries, [&](const auto& entry) { return entry.name == section; });
    if (found == entries.end())
        throw KeyError(fmt::format("settings section '{}' is not registered", section));
    return *found;
}

// The section keeps the model's address, not a copy, so the model must outlive the sections that
// readers still hold, too.
std::shared_ptr<const Section> make_section(const SectionModel& model, const Json& values)
{
    return std::make_shared<const Section>(&model, model.validate(values));
}

/// Why the next load would refuse `text`, if it would: a file that it refuses costs the player every setting at the
/// next start, so it is never written.
std::optional<std::string> refusal_of(const std::string& text)
{
    // `load` reads with the same limit, so a text of exactly that size passes both ways. The shift
    // turns bytes into MiB: 2097152 would be shown as 2.
    if (text.size() > MAX_WRITTEN_DOCUMENT_BYTES)
        return fmt::format("it would take {} bytes, more than the {} MiB that a settings file may", text.size(),
                           MAX_WRITTEN_DOCUMENT_BYTES >> 20U);
    try {
        parse_toml(text);
    } catch (const TomlSyntaxError& error) {
        return error.what();
    }
    return std::nullopt;
}

/// Throws `SettingsError` naming the first section with which the document would no longer load.
void require_readable(const Json& document, const std::vector<TomlPassage>& kept, const std::string& text)
{
    const auto refusal = refusal_of(text);
    if (!refusal)
        return;
    // Rebuilds the document one section at a time to find the culprit. If a alone is readable but
    // a with b is refused, the error names b, even when the excess is due to their joint size.
    auto part = Json::object();
    for (const auto& [name, values] : document.items()) {
        part[name] = values;
        if (const auto reason = refusal_of(render_toml(part, kept)))
            throw SettingsError(fmt::format("settings section '{}' cannot be saved: {}", name, *reason));
    }
    // Reached when no step was refused, for instance when the document has no sections and the
    // loop never ran.
    throw SettingsError("settings cannot be saved: " + *refusal);
}

// The comma fold runs from left to right, so the order of the template arguments becomes the order
// of registration.
template <class... Records>
void register_records(SettingsManager& settings)
{
    (settings.register_section(Records::SECTION, Records::model()), ...);
}

} // namespace

SettingsManager::SettingsManager(OptionalPath path) : path_(std::move(path)) {}

SettingsManager::~SettingsManager() = default;

std::vector<std::string> SettingsManager::registered_sections() const
{
    std::vector<std::string> names;
    for (const auto& entry : snapshot())
        names.push_back(entry.name);
    return names;
}

void SettingsManager::register_section(const std::string& section, const SectionModel& model, bool replace)
{
    if (section.empty())
        throw ModelRegistrationError("Section must be a non-empty");
    // In TOML a bare header [a.b] means table b inside a, whereas a section stands for one
    // top-level table.
    if (contains_text(section, "."))
        throw ModelRegistrationError("Top level section cannot contain dots");

    const auto entries = snapshot();
    const auto found = std::ranges::find(entries, section, &Entry::name);
    if (found != entries.end() && !replace)
        throw ModelRegistrationError(fmt::format("Section '{}' is already registered", section));
    // A replaced section waits for a load or a `set`, so that a plugin may move it to a new shape: its old values need
    // not pass the new model. The file keeps its table meanwhile, since a save refuses a section that is not loaded.
    const auto* before = found == entries.end() ? nullptr : &*found;
    // Validation of the carried-over table may throw here, before `entries_` is touched.
    Entry entry{section, &model, before ? nullptr : carried_over(section, model)};
    entry.defaults_forced = before ? before->defaults_forced : prevent_save_;

    const std::scoped_lock lock(mutex_);
    // Searches again because `found` points into the snapshot, not into `entries_`.
    if (const auto kept = std::ranges::find(entries_, section, &Entry::name); kept != entries_.end())
        *kept = std::move(entry);
    else
        entries_.push_back(std::move(entry));
}

std::shared_ptr<const Section> SettingsManager::carried_over(const std::string& section,
                                                             const SectionModel& model) const
{
    auto stored = Json::object();
    {
        const std::scoped_lock lock(mutex_);
        // Before the first load there is nothing to carry over: the section stays empty until
        // `load` or `load_defaults` fills it with the others.
        if (!loaded_)
            return nullptr;
        // Without a table of that name `stored` remains an empty object, which validates to the
        // model's defaults.
        if (const auto* table = find_member(unknown_tables_, section))
            stored = *table;
    }
    try {
        return make_section(model, stored);
    } catch (const ValidationError& error) {
        throw ConfigValidationError({{section, error.problems}});
    }
}

void SettingsManager::load(const OptionalPath& path, bool reject_unknown)
{
    const auto file = resolve_path(path);
    if (!is_file(file))
        throw FileError(std::errc::no_such_file_or_directory, fmt::format("Settings file {} does not exist", file));

    const auto text = read_file(file, MAX_WRITTEN_DOCUMENT_BYTES);
    const auto document = parse_toml(text);
    if (reject_unknown)
        refuse_unregistered(document, "TOML");
    // Parsing and validation work on copies, so an exception up to here leaves the sections, the
    // kept passages and the path as they were.
    auto entries = validated(document);
    for (auto& entry : entries)
        entry.defaults_forced = false;
    auto kept = unknown_passages(text, registered_sections());
    auto unknown = Json::object();
    for (const auto& [name, table] : document.items()) {
        if (std::ranges::find(entries, name, &Entry::name) == entries.end())
            unknown[name] = table;
    }
    // `store` locks the mutex itself, and a `std::mutex` cannot be locked twice by one thread, so
    // the lock below must come after it.
    store(std::move(entries));
    const std::scoped_lock lock(mutex_);
    kept_ = std::move(kept);
    unknown_tables_ = std::move(unknown);
    path_ = file;
}

void SettingsManager::load_defaults(bool prevent_save)
{
    auto entries = validated(Json::object());
    // The flag only ever goes from false to true: a later call with false does not allow saving
    // again.
    prevent_save_ = prevent_save_ || prevent_save;
    for (auto& entry : entries)
        entry.defaults_forced = prevent_save_;
    store(std::move(entries));
}

fs::path SettingsManager::save(const OptionalPath& path)
{
    auto file = resolve_path(path);
    // The path is resolved first, so a missing path is an error even when nothing would be
    // written.
    if (prevent_save_)
        return file;

    auto document = Json::object();
    std::vector<std::string> missing;
    for (const auto& entry : snapshot()) {
        if (entry.loaded)
            document[entry.name] = entry.loaded->values;
        else
            missing.push_back(entry.name);
    }
    if (!missing.empty())
        throw SettingsError("settings section(s) have not been loaded: " + sorted_list(missing));

    // Copies the passages and lets go of the lock before rendering and writing, so that readers
    // need not wait for the disk.
    std::unique_lock lock(mutex_);
    const auto kept = kept_;
    lock.unlock();
    const auto text = render_toml(document, kept);
    require_readable(document, kept, text);
    replace_file(file, text, {.keep_link = true, .temp_suffix = ".tmp"});
    // Set only after the write, so a failed save does not change the path that later calls fall
    // back on.
    path_ = file;
    return file;
}

std::shared_ptr<const Section> SettingsManager::get(const std::string& section) const
{
    auto loaded = entry(section).loaded;
    if (!loaded)
        throw SettingsError(fmt::format("settings have not been loaded for '{}'", section));
    return loaded;
}

std::shared_ptr<const Section> SettingsManager::get_as(const std::string& section, const SectionModel& model) const
{
    auto stored = get(section);
    if (!stored) // Only a plugin's patch of `get` answers nothing.
        throw TypeError(fmt::format("section '{}' contains nothing, not {}", section, model.name()));
    // Compares addresses, not names: two models that share a name are still different.
    if (stored->model != &model)
        throw TypeError(fmt::format("section '{}' contains {}, not {}", section, stored->model->name(), model.name()));
    return stored;
}

std::shared_ptr<const Section> SettingsManager::set(const std::string& section, const Json& values)
{
    // Validates without the lock. A field's validator or the warning function that read the
    // manager would otherwise lock the mutex twice.
    auto stored = make_section(*entry(section).model, values);
    const std::scoped_lock lock(mutex_);
    auto& found = find_entry(entries_, section);
    // Must run before `loaded` is overwritten. Setting forced defaults to equal values keeps the
    // mark; a differing value, or a section that was not loaded, clears it.
    found.defaults_forced = found.defaults_forced && found.loaded && found.loaded->values == stored->values;
    found.loaded = stored;
    return stored;
}

bool SettingsManager::holds_forced_defaults(const std::string& section) const
{
    return entry(section).defaults_forced;
}

std::vector<std::string> SettingsManager::choices(const std::string& section, const std::string& field) const
{
    const auto* model = entry(section).model;
    std::optional<std::vector<std::string>> allowed;
    // For "window.mode" the first step moves `model` to the nested model of window, and the second
    // reads the choices of mode. A further part after a plain field finds no model and throws.
    // Only the last part's choices count.
    for (const auto& part : split(field, '.')) {
        if (!model)
            throw KeyError(fmt::format("'{}' cannot be resolved in field path {}.{}", part, section, field));
        const auto* found = model->find_field(part);
        if (!found)
            throw KeyError(fmt::format("field path {}.{} does not exist", section, field));
        model = found->nested;
        allowed = found->choices;
    }
    if (!allowed)
        throw SettingsError(fmt::format("field {}.{} is not declared with Literal or Enum", section, field));
    return *allowed;
}

void SettingsManager::validate(const Json& data, bool reject_unknown) const
{
    if (reject_unknown)
        refuse_unregistered(data, "settings");
    validated(data);
}

std::vector<SettingsManager::Entry> SettingsManager::snapshot() const
{
    const std::scoped_lock lock(mutex_);
    return entries_;
}

SettingsManager::Entry SettingsManager::entry(const std::string& section) const
{
    const std::scoped_lock lock(mutex_);
    // The copy is made before the lock is released, so the caller needs no lock to use it.
    return find_entry(entries_, section);
}

std::vector<SettingsManager::Entry> SettingsManager::validated(const Json& data) const
{
    auto entries = snapshot();
    std::vector<SectionProblems> errors;
    for (auto& entry : entries) {
        // A section that `data` lacks is validated as an empty object and so gets its defaults.
        const auto* values = find_member(data, entry.name);
        try {
            entry.loaded = make_section(*entry.model, values ? *values : Json::object());
        } catch (const ValidationError& error) {
            // Collects the problems and goes on, so that one exception reports all failing
            // sections.
            errors.push_back({entry.name, error.problems});
        }
    }
    if (!errors.empty())
        throw ConfigValidationError(std::move(errors));
    return entries;
}

void SettingsManager::store(std::vector<Entry> entries)
{
    const std::scoped_lock lock(mutex_);
    entries_ = std::move(entries);
    loaded_ = true;
}

void SettingsManager::refuse_unregistered(const Json& data, std::string_view what) const
{
    const auto registered = registered_sections();
    std::vector<std::string> unknown;
    for (const auto& item : data.items()) {
        if (!is_one_of(item.key(), registered))
            unknown.push_back(item.key());
    }
    if (!unknown.empty())
        throw SettingsError(fmt::format("unregistered {} section(s): {}", what, sorted_list(unknown)));
}

fs::path SettingsManager::resolve_path(const OptionalPath& path) const
{
    if (!path && !path_)
        throw SettingsError("no TOML configuration path was provided");
    return path ? *path : *path_;
}

void register_launcher_sections(SettingsManager& settings)
{
    register_records<GeneralSettings, AppearanceSettings, AccountSettings, PluginSettings, PageBarSettings,
                     GameSettings>(settings);
}

} // namespace brackwood
