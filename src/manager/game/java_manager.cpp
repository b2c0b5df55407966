/*
 * Keeps the registry of Java runtimes in step with the machine and picks from it the one that a
 * version needs. Searches and inspections give plain records; these enter the registry through
 * `edit`, matched by executable path and not by id, and the list is then saved. A choice looks at
 * the registered runtimes first and searches the machine only when they do not suffice;
 * `ensure_runtime` goes one step further and may install. The registry and the notice about an
 * unreadable file are the state that the methods share.
 */
#include "manager/game/java_manager.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/runtime/java.hpp"
#include "core_lib/runtime/mojang.hpp"
#include "manager/game/player.hpp"

namespace brackwood {

namespace {

using Runtimes = JavaRegistry::Runtimes;

constexpr std::array<std::string_view, 3> SOURCES_BY_PREFERENCE{runtime_source::MANAGED, runtime_source::CUSTOM,
                                                                runtime_source::SYSTEM};

/// An unknown source ranks last.
std::ptrdiff_t rank_of(const JavaRuntime& runtime)
{
    // The rank is the index in the table: managed gives 0, system 2, and a source that is not
    // found gives the end position, 3.
    return std::ranges::find(SOURCES_BY_PREFERENCE, runtime.source) - SOURCES_BY_PREFERENCE.begin();
}

// Makes a path comparable: absolute, with links followed. `weakly_canonical` accepts a tail that
// does not exist, so a runtime whose executable has gone can still be matched with its record.
fs::path resolved(fs::path path)
{
    // Only a first component that is exactly `~` is expanded: `~/jdk/bin/java` becomes
    // `jdk/bin/java` under the home directory, while `~other/java` stays as it is.
    if (!path.empty() && *path.begin() == "~")
        path = home_directory() / path.lexically_relative("~");
    std::error_code error;
    const auto canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : canonical;
}

/// Equal for two paths to one executable.
QString identity_of(const fs::path& executable)
{
    const auto path = to_qt(resolved(executable));
    // Windows ignores case in file names, so two spellings of one path must give the same identity
    // there.
    return get_platform_info().is_windows() ? path.toLower() : path;
}

// The identity sought is computed once and captured; that of each record is computed on every
// test, which reads the file system.
auto runs(const fs::path& executable)
{
    return [identity = identity_of(executable)](const JavaRuntime& runtime) {
        return identity_of(runtime.executable) == identity;
    };
}

/// In the place of the record of the same executable, or else at the end.
void put(Runtimes& runtimes, const JavaRuntime& runtime)
{
    // The whole record is overwritten, id included, so a caller that wants to keep the old id must
    // put it into `runtime` beforehand.
    if (const auto same = std::ranges::find_if(runtimes, runs(runtime.executable)); same != runtimes.end())
        *same = runtime;
    else
        runtimes.push_back(runtime);
}

// Records from other sources are kept in their order, and system records survive only if they were
// found again. A discovered executable that is already kept, say as a custom runtime, is skipped,
// so a search never turns it into a system one.
Runtimes with_system_replaced(const Runtimes& registered, const Runtimes& discovered)
{
    Runtimes runtimes;
    for (const auto& runtime : registered) {
        if (runtime.source != runtime_source::SYSTEM)
            put(runtimes, runtime);
    }
    for (const auto& runtime : discovered) {
        if (std::ranges::none_of(runtimes, runs(runtime.executable)))
            runtimes.push_back(runtime);
    }
    return runtimes;
}

// Keeps the order of the rest, which later decides between runtimes of equal rank.
Runtimes usable_as(int major_version, Runtimes runtimes)
{
    std::erase_if(runtimes,
                  [&](const auto& runtime) { return !runtime.valid || runtime.major_version != major_version; });
    return runtimes;
}

InstallableJavaRuntime describe_component(const std::string& component, const Json& entry)
{
    const auto& version = object_at(entry, "version");
    const auto name = text_at(version, "name");
    return {component, java_major_version(name.value_or("")), name, text_at(version, "released")};
}

/// Its depth varies: on macOS the runtime's home lies within a bundle.
fs::path find_installed_java(const fs::path& folder)
{
    std::set<fs::path> candidates;
    std::error_code missing_folder;
    // With the error code, a folder that cannot be opened gives an empty loop instead of a file
    // system error, and the exception below reports it.
    for (const auto& entry : fs::recursive_directory_iterator(folder, missing_folder)) {
        const auto name = entry.path().filename();
        if ((name == "java" || name == "java.exe") && is_file(entry.path()))
            candidates.insert(entry.path());
    }
    if (candidates.empty())
        throw JavaRuntimeException(fmt::format("Installed runtime has no java.exe: {}", folder));
    // Directory order is unspecified, but the set is sorted, so the same tree gives the same
    // answer: `bin/java` comes before `jre/bin/java`.
    return *candidates.begin();
}

} // namespace

JavaRequirement JavaRequirement::of(const Json& manifest)
{
    const auto& stated = member(manifest, "javaVersion");
    // The default replaces the requirement as a whole. A stated one that lacks a field is not
    // completed from it, so the major version or the component can be missing.
    const Json requirement = stated.is_null() ? default_java_version() : stated;
    return {.major_version = java_major_version(display_text(member(requirement, "majorVersion"))),
            .component = text_at(requirement, "component").value_or("")};
}

std::string JavaRequirement::major_text() const
{
    return major_version ? std::to_string(*major_version) : "None";
}

void JavaManager::UnreadableFileNotice::give(const App& app)
{
    // The queued call and a save may both get here, on different threads. The first shows the
    // text; another that arrives meanwhile waits until it is done.
    std::call_once(given, [&] { show_warning(app, text); });
}

JavaManager::JavaManager(App& app) : app_(app), registry_(app.work_dir() / "jvms.json")
{
    const auto failure = registry_.read_failure();
    if (!failure)
        return;
    // Stays null when the file was read, which is how `save_runtimes` knows that there is nothing
    // to tell.
    unreadable_file_notice_ = std::make_shared<UnreadableFileNotice>();
    const TextValues fields{{"path", to_qt(registry_.path())}, {"reason", to_qt(*failure)}};
    unreadable_file_notice_->text =
        registry_.is_kept_aside_on_save()
            ? app.tr_text("The list of Java runtimes in {path} could not be read: {reason}\n"
                          "The file is left as it is, and the launcher starts without the runtimes that it lists. "
                          "Should the list change, the file is first renamed, so that nothing in it is lost.",
                          fields)
            // A folder, or what a link leads to, is the player's: it is never moved to make room for the list.
            : app.tr_text("The list of Java runtimes in {path} could not be read: {reason}\n"
                          "It is left as it is, and the launcher goes on without it. Changes to the list of Java "
                          "runtimes are not kept until it is moved away.",
                          fields);
    // Posted, so that the main window is there to show it.
    QMetaObject::invokeMethod(
        &app.widget_manager(), [notice = unreadable_file_notice_, &app] { notice->give(app); }, Qt::QueuedConnection);
}

fs::path JavaManager::launcher_runtime_dir() const
{
    return app_.work_dir() / "runtimes";
}

Runtimes JavaManager::list_runtimes(bool refresh)
{
    if (refresh)
        refresh_runtimes();
    return registry_.list();
}

Runtimes JavaManager::check_runtimes(const Runtimes& runtimes) const
{
    auto missing = runtimes;
    std::erase_if(missing, [](const JavaRuntime& runtime) { return is_file(runtime.executable); });
    return missing;
}

std::vector<Json> JavaManager::get_or_cache_jvm_settings()
{
    std::vector<Json> settings;
    // Searches only when the registry is empty. One that holds nothing but invalid runtimes is not
    // searched for again, and gives an empty result.
    for (const auto& runtime : list_runtimes(registry_.list().empty())) {
        if (runtime.valid)
            settings.push_back(runtime.to_dict());
    }
    return settings;
}

void JavaManager::save_runtimes()
{
    // A save can come before the posted notice has run, and it may rename the file that the notice
    // speaks of, so the notice is given first.
    if (unreadable_file_notice_)
        unreadable_file_notice_->give(app_);
    registry_.save();
}

void JavaManager::record_runtimes()
{
    try {
        save_runtimes();
    } catch (const std::system_error& error) {
        main_logger.warning("Unable to save JVM settings: {}", error.what());
    }
}

JavaRuntime JavaManager::inspect_runtime(const fs::path& executable, const RuntimeOrigin& origin) const
{
    // Links must be followed before the home is derived, as it is taken two levels up:
    // `/opt/jdk/bin/java` gives `/opt/jdk`, whereas an unresolved link `/usr/bin/java` would give
    // `/usr`.
    const auto path = resolved(executable);
    if (!is_file(path))
        throw JavaRuntimeException(fmt::format("Java executable does not exist: {}", path));
    const auto version = get_java_version(path);
    const auto id = origin.runtime_id.value_or("");
    return {.id = id.empty() ? random_id() : id,
            .major_version = version.major,
            .raw_version = version.raw,
            .executable = path,
            .home_dir = path.parent_path().parent_path(),
            .source = origin.source,
            .component = origin.component};
}

RuntimeSearch JavaManager::discover_runtimes(const std::vector<std::string>& extra_install_patterns)
{
    const auto found = find_java_installations(extra_install_patterns);
    // An executable that is already registered keeps its id through a search, so a preference
    // stored by id stays good.
    std::map<QString, std::string> known_ids;
    for (const auto& runtime : registry_.list())
        known_ids[identity_of(runtime.executable)] = runtime.id;

    RuntimeSearch search{.errors = found.errors};
    for (const auto& installation : found.installations) {
        const auto known = known_ids.find(identity_of(installation.executable));
        search.runtimes.push_back({.id = known == known_ids.end() ? random_id() : known->second,
                                   .major_version = installation.major,
                                   .raw_version = installation.raw,
                                   .executable = installation.executable,
                                   .home_dir = installation.home_dir,
                                   .source = runtime_source::SYSTEM});
    }
    return search;
}

RuntimeSearch JavaManager::refresh_runtimes(const std::vector<std::string>& extra_install_patterns)
{
    const auto found = discover_runtimes(extra_install_patterns);
    // The merge starts from what the registry holds now, not from a copy made before the long
    // search, so a custom runtime registered in the meantime is kept.
    registry_.edit([&](Runtimes& runtimes) { runtimes = with_system_replaced(runtimes, found.runtimes); });
    record_runtimes();
    return {list_runtimes(), found.errors};
}

JavaRuntime JavaManager::register_runtime(const fs::path& executable)
{
    const auto registered = registry_.list();
    RuntimeOrigin origin;
    if (const auto known = std::ranges::find_if(registered, runs(executable)); known != registered.end())
        origin = {known->source, known->component, known->id};

    // Throws before the edit, so an executable that cannot be inspected leaves the registry
    // unchanged.
    auto runtime = inspect_runtime(executable, origin);
    registry_.edit([&](Runtimes& runtimes) { put(runtimes, runtime); });
    // Not `record_runtimes`: here the caller is to learn that the list could not be written.
    save_runtimes();
    return runtime;
}

bool JavaManager::unregister_runtime(const std::string& runtime_id)
{
    bool removed = false;
    registry_.edit([&](Runtimes& runtimes) {
        removed = std::erase_if(runtimes, [&](const JavaRuntime& runtime) { return runtime.id == runtime_id; }) > 0;
    });
    // An unknown id changes nothing, so nothing is written.
    if (removed)
        record_runtimes();
    return removed;
}

std::optional<JavaRuntime> JavaManager::resolve_runtime(const RuntimeQuery& query)
{
    auto major = query.major_version;
    // A major version of 0 counts as not given, and the manifest decides. Without either there is
    // nothing to match, and no search is made.
    if (major.value_or(0) == 0)
        major = query.manifest ? JavaRequirement::of(*query.manifest).major_version : std::nullopt;
    if (!major)
        return std::nullopt;

    const auto registered = list_runtimes();
    const auto missing = check_runtimes(registered);
    if (!missing.empty())
        report_missing(missing);
    auto usable = usable_as(*major, registered);
    // One missing runtime is enough for a new search, even if another fits, because the search
    // drops system records that are no longer found. Custom and managed records stay.
    if (usable.empty() || !missing.empty())
        usable = usable_as(*major, refresh_runtimes().runtimes);
    if (usable.empty())
        return std::nullopt;

    // The preferred id counts only among usable runtimes; one of the wrong major version is passed
    // over. Otherwise the lowest rank wins, and the first of equals: custom, managed, managed
    // gives the second. `min` needs a range that is not empty, hence the return above.
    const auto preferred = std::ranges::find(usable, query.preferred_runtime_id.value_or(""), &JavaRuntime::id);
    return preferred != usable.end() ? *preferred : std::ranges::min(usable, {}, rank_of);
}

std::optional<std::string> JavaManager::get_support_runtime_jvm_executable(int major_version, bool no_error)
{
    if (const auto runtime = resolve_runtime({.major_version = major_version}))
        return runtime->executable.generic_string();
    if (!no_error)
        show_error(app_, fmt::format("No Java executable found for major version {}.", major_version));
    return std::nullopt;
}

std::vector<InstallableJavaRuntime> JavaManager::list_installable_runtimes()
{
    const auto index = fetch_runtime_manifest();
    const auto platform_key = get_current_platform_runtime_key();
    if (!platform_key)
        return {};

    std::vector<InstallableJavaRuntime> runtimes;
    for (const auto& [component, entries] : object_at(index, *platform_key).items()) {
        if (entries.is_array() && !entries.empty())
            runtimes.push_back(describe_component(component, entries.front()));
    }
    // Sorts by number, then by component, both descending: 21, 17, 8. A runtime without a major
    // version compares below any number and comes last.
    std::ranges::sort(runtimes, std::greater(),
                      [](const auto& runtime) { return std::tie(runtime.major_version, runtime.component); });
    return runtimes;
}

std::vector<std::string> JavaManager::list_installable_components()
{
    std::vector<std::string> components;
    for (const auto& runtime : list_installable_runtimes())
        components.push_back(runtime.component);
    return components;
}

JavaRuntime JavaManager::install_runtime(const std::string& component, const RuntimeCallbacks& callbacks)
{
    // The name becomes a folder below the runtime directory, so it is tested before any path is
    // built from it.
    if (!is_plain_name(component))
        throw JavaRuntimeException("Invalid Java runtime component: " + component);
    const auto folder = launcher_runtime_dir() / component;

    // Held until the list is saved, so that two installations never write to one folder at once.
    // The mutex is not recursive: a callback that runs on this thread must not start another
    // installation.
    const std::scoped_lock lock(install_lock_);
    download_java_runtimes(
        component, folder,
        {.progress_callback = callbacks.progress_callback, .redownload_callback = callbacks.redownload_callback});
    auto runtime =
        inspect_runtime(find_installed_java(folder), {.source = runtime_source::MANAGED, .component = component});
    // Unlike `put`, this moves a reinstalled runtime to the end, and it has a new id, since no
    // `runtime_id` is passed on.
    registry_.edit([&](Runtimes& runtimes) {
        std::erase_if(runtimes, runs(runtime.executable));
        runtimes.push_back(runtime);
    });
    record_runtimes();
    return runtime;
}

JavaRuntime JavaManager::ensure_runtime(const Json& manifest, bool auto_install, const RuntimeCallbacks& callbacks)
{
    if (auto runtime = resolve_runtime({.manifest = manifest}))
        return *runtime;

    const auto required = JavaRequirement::of(manifest);
    if (!auto_install || required.component.empty())
        throw JavaRuntimeException(
            fmt::format("No compatible Java runtime found (required major version: {})", required.major_text()));
    auto runtime = install_runtime(required.component, callbacks);
    // Tested after the installation: if 17 is required and the component brings 21, this throws,
    // yet Java 21 stays installed and registered. Without a required major version, whatever was
    // installed is accepted.
    if (required.major_version && runtime.major_version != *required.major_version)
        throw JavaRuntimeException(fmt::format("Installed Java {}, but Minecraft requires Java {}",
                                               runtime.major_version, required.major_text()));
    return runtime;
}

void JavaManager::report_missing(const Runtimes& runtimes)
{
    std::vector<std::string> lines;
    for (const auto& runtime : runtimes)
        lines.push_back(
            fmt::format("{} ({}): {} > {}", runtime.id, runtime.major_version, runtime.executable, runtime.home_dir));
    Q_EMIT app_.widget_manager().signal.show_plain_error_text(
        {"Some runtimes are no longer available after last check.", to_qt(join(lines, "\n"))});
}

} // namespace brackwood
