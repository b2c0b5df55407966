/*
 * Finds Java runtimes and reads their versions. A search gathers candidate paths from PATH,
 * JAVA_HOME and glob patterns, resolves them to real files, drops repeats and runs what is left
 * with "-version". The version is taken from the quoted text in the output. A candidate that
 * cannot be probed goes into the error list, so one broken runtime does not end the search. The
 * two parsers of major versions differ: probed_major is strict, java_major_version accepts
 * trailing text.
 */
#include "core_lib/runtime/java.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/process.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/log/logger.hpp"

#include <QDir>
#include <QStandardPaths>

#include <charconv>
#include <set>

namespace brackwood {

namespace {

constexpr std::chrono::seconds PROBE_TIMEOUT{10};

CompletedProcess run_probe(const fs::path& executable)
{
    try {
        // Both a timeout and a failure to start become JavaRuntimeException, so a caller has one
        // type to handle for a runtime that does not run.
        return run_process({executable.generic_string(), "-version"}, {.timeout = PROBE_TIMEOUT});
    } catch (const ProcessTimeout&) {
        throw JavaRuntimeException("Java runtime timed out.");
    } catch (const std::system_error& error) {
        throw JavaRuntimeException(fmt::format("An error occurred while executing Java runtime: {}", error.what()));
    }
}

/// What stands between the quotation marks of the first `version "..."`.
std::optional<std::string> quoted_version(std::string_view banner)
{
    constexpr std::string_view OPENING = "version \"";
    // An empty pair of quotes, or one that is not closed, does not end the search: the loop goes
    // on to the next opening. Each turn removes at least the opening from the banner, so it
    // terminates.
    for (auto at = banner.find(OPENING); at != std::string_view::npos; at = banner.find(OPENING)) {
        banner.remove_prefix(at + OPENING.size());
        const auto length = banner.find('"');
        if (length != 0 && length != std::string_view::npos)
            return std::string(banner.substr(0, length));
    }
    return std::nullopt;
}

/// The component after "1." up to Java 8, else the first. An early build's "17-ea" is no number, so a Java that names
/// itself so is not offered as Java 17.
int probed_major(const std::string& raw)
{
    const auto components = split(raw, '.');
    // "1.8.0_381" splits into "1", "8" and "0_381" and gives 8; "17.0.8" gives 17.
    const auto& chosen = raw.starts_with("1.") ? components[1] : components[0];
    int major = 0;
    // The digit check comes first because from_chars stops quietly at the first other character
    // and would read "17-ea" as 17. Its own error covers a number too large for int.
    if (!is_digits(chosen) || std::from_chars(chosen.data(), chosen.data() + chosen.size(), major).ec != std::errc())
        throw ValueError(fmt::format("Invalid decimal number: {}", single_quoted(chosen)));
    return major;
}

std::vector<std::string> usual_places(const PlatformInfo& platform)
{
    if (platform.is_windows())
        return {R"(C:\Program Files\Java\*\bin\java.exe)", R"(C:\Program Files\Eclipse Adoptium\*\bin\java.exe)",
                R"(C:\Program Files\Microsoft\jdk-*\bin\java.exe)", R"(C:\Program Files (x86)\Java\*\bin\java.exe)"};
    if (platform.is_macos())
        return {"/Library/Java/JavaVirtualMachines/*/Contents/Home/bin/java",
                "/System/Library/Java/JavaVirtualMachines/*/Contents/Home/bin/java",
                "/opt/homebrew/opt/openjdk*/bin/java", "/usr/local/opt/openjdk*/bin/java",
                "/Applications/*/Contents/jbr/Contents/Home/bin/java"};
    return {"/usr/bin/java",        "/bin/java",          "/usr/local/bin/java",     "/usr/lib/jvm/*/bin/java",
            "/opt/java/*/bin/java", "/opt/jdk*/bin/java", "/snap/*/current/bin/java"};
}

std::vector<fs::path> entries_matching(const fs::path& folder, const std::string& segment)
{
    // A segment without wildcards is joined without a look at the disk; expand_glob drops paths
    // that do not exist at the end.
    if (segment.find_first_of("*?[") == std::string::npos)
        return {folder / segment};
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot;
    filters.setFlag(QDir::CaseSensitive, !get_platform_info().is_windows());
    // Hidden entries are listed just for a segment that itself starts with a dot, as a shell does.
    filters.setFlag(QDir::Hidden, segment.starts_with('.'));
    std::vector<fs::path> entries;
    for (const auto& name : QDir(to_qt(folder)).entryList({to_qt(segment)}, filters))
        entries.push_back(folder / to_path(name));
    return entries;
}

std::vector<fs::path> expand_glob(const fs::path& pattern)
{
    std::vector<fs::path> matches{pattern.root_path()};
    for (const auto& segment : pattern.relative_path()) {
        // The exchange empties the list while the loop runs over the old one, so the matches of
        // this segment do not mix with the folders they came from.
        for (const auto& folder : std::exchange(matches, {}))
            std::ranges::move(entries_matching(folder, segment.string()), std::back_inserter(matches));
    }
    std::erase_if(matches, std::not_fn(path_exists));
    return matches;
}

// The order matters later: of two paths to the same file the first is probed, and runtimes of
// equal major version stay in this order.
std::vector<fs::path> collect_candidates(const std::vector<std::string>& extra_patterns)
{
    std::vector<fs::path> candidates;
    if (const auto on_path = QStandardPaths::findExecutable("java"); !on_path.isEmpty())
        candidates.push_back(to_path(on_path));
    if (const auto home = environment_variable("JAVA_HOME"); home && !home->empty())
        candidates.push_back(fs::path(*home) / "bin" / java_executable_name());

    auto patterns = usual_places(get_platform_info());
    patterns.insert(patterns.end(), extra_patterns.begin(), extra_patterns.end());
    for (const auto& pattern : patterns)
        std::ranges::move(expand_glob(pattern), std::back_inserter(candidates));
    return candidates;
}

std::optional<JavaVersion> try_probe(const fs::path& executable)
{
    try {
        return get_java_version(executable);
    } catch (const JavaRuntimeParseException&) {
        core_logger.debug("Unable to parse java version: {}", executable);
    } catch (const JavaRuntimeException&) {
        core_logger.debug("Unable to run java executable: {}", executable);
    } catch (const std::exception& error) {
        // An exception thrown here leaves try_probe instead of becoming an empty result, so a
        // stopped worker does not go on to the next candidate.
        this_worker::throw_if_stopped();
        core_logger.exception(fmt::format("Unhandled exception: {} (For path: {})", error.what(), executable));
    }
    return std::nullopt;
}

} // namespace

const char* java_executable_name(const PlatformInfo& platform)
{
    return platform.is_windows() ? "java.exe" : "java";
}

std::optional<int> java_major_version(std::string_view raw_version)
{
    // Up to Java 8, every version began with "1.".
    if (raw_version.starts_with("1.") && is_digits(raw_version.substr(2, 1)))
        raw_version.remove_prefix(2);
    int major = 0;
    // Parsing ends at the first character that is no digit: "17-ea" gives 17, "8u51" gives 8, and
    // "1.8.0_51" has become "8.0_51" and gives 8.
    const auto parsed = std::from_chars(raw_version.data(), raw_version.data() + raw_version.size(), major);
    // from_chars takes a leading minus sign for a signed int, so "-5" has to be turned away
    // separately.
    if (parsed.ec != std::errc() || raw_version.starts_with('-'))
        return std::nullopt;
    return major;
}

JavaVersion get_java_version(const fs::path& java_executable_path)
{
    const auto probe = run_probe(java_executable_path);
    if (probe.exit_code != 0)
        throw JavaRuntimeException("Unable to run Java runtime: " + probe.error);

    // Java prints its version to the error stream, so that text comes first and its version wins
    // over one in the normal output.
    const auto banner = probe.error + '\n' + probe.output;
    const auto raw = quoted_version(banner);
    if (!raw)
        throw JavaRuntimeParseException("Unable to parse Java version:\n" + banner);
    return {probed_major(*raw), *raw};
}

JavaSearch find_java_installations(const std::vector<std::string>& extra_install_patterns)
{
    JavaSearch search;
    std::set<fs::path> seen;
    for (const auto& candidate : collect_candidates(extra_install_patterns)) {
        std::error_code unresolvable;
        const auto executable = fs::weakly_canonical(fs::absolute(candidate), unresolvable);
        // Repeats are found by resolved path: a /usr/bin/java that links to
        // /usr/lib/jvm/x/bin/java is probed once. A path that cannot be resolved goes into neither
        // list.
        if (unresolvable || !seen.insert(executable).second)
            continue;

        // A major version of 0 counts as a failed probe.
        if (const auto version = try_probe(executable); version && version->major != 0) {
            core_logger.debug("Detected java version {} for path: {}", version->major, executable);
            // The home is two levels up from the executable: /usr/lib/jvm/x for
            // /usr/lib/jvm/x/bin/java.
            search.installations.push_back(
                {version->major, version->raw, executable.parent_path().parent_path(), executable});
        } else {
            search.errors.push_back(executable);
        }
    }
    std::ranges::stable_sort(search.installations, std::greater(), &JavaInstallation::major);
    return search;
}

} // namespace brackwood
