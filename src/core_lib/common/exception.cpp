/*
 * Builds the texts that errors carry, and turns a caught error back into text. Constructors settle
 * `what()` once, since the standard base takes its string at construction. The functions that read
 * an `exception_ptr` share one helper, which rethrows the held error to learn its type and hands
 * it to a lambda; the report calls itself again for a nested cause.
 */
#include "core_lib/common/exception.hpp"

#include "core_lib/common/text.hpp"
#include "core_lib/common/traced_error.hpp"

#include <cxxabi.h>

#include <memory>

namespace brackwood {

namespace {

// An empty message gives way to the user message, and an absent or empty user message to the class
// default, so a bare `DownloadException()` still logs "Some files failed to download."
std::string choose_message(const char* class_default, const std::string& message,
                           const std::optional<std::string>& user_message)
{
    if (!message.empty())
        return message;
    return user_message && !user_message->empty() ? *user_message : class_default;
}

// A section "ui" with one problem at {"size", "0"} gives the heading line, then "[ui]", then
// "size.0: " and the problem's message.
std::string describe_sections(const std::vector<SectionProblems>& sections)
{
    std::vector<std::string> blocks;
    blocks.reserve(sections.size());
    for (const auto& section : sections)
        blocks.push_back(fmt::format("[{}]\n{}", section.section, section.text()));
    return "Invalid settings configuration:\n" + join(blocks, "\n");
}

template <typename Describe>
std::string describe(const std::exception_ptr& error, Describe describe_standard)
{
    // Rethrowing a null pointer is not allowed, so no error gives an empty text.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& standard) {
        // The result is a string of its own, so the characters that `what()` points to are copied
        // before the handler ends and may release the error.
        return describe_standard(standard);
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

// `message` never reaches the player: `DownloadException("timed out")` logs "timed out" but has
// the class default as its user message.
LauncherException::LauncherException(const char* class_default, const std::string& message,
                                     const std::optional<std::string>& user_message)
    : std::runtime_error(choose_message(class_default, message, user_message)),
      user_message_(user_message.value_or(class_default))
{}

std::string SectionProblems::text() const
{
    std::vector<std::string> lines;
    lines.reserve(problems.size());
    for (const auto& [location, message] : problems)
        lines.push_back(location.empty() ? message : join(location, ".") + ": " + message);
    return join(lines, "\n");
}

// The base is initialised before the member, so the text is built from the parameter before that
// is moved from.
ConfigValidationError::ConfigValidationError(std::vector<SectionProblems> errors)
    : SettingsError(DEFAULT_USER_MESSAGE, describe_sections(errors), {}), errors(std::move(errors))
{}

LoaderUnsupportedSpecificVersion::LoaderUnsupportedSpecificVersion(const std::string& loader_name,
                                                                   const std::string& target_version)
    : LauncherException(DEFAULT_USER_MESSAGE,
                        fmt::format("{} does not support Minecraft {}.", loader_name, target_version), {}),
      loader_name(loader_name), target_version(target_version)
{}

HashMismatchException::HashMismatchException(const std::string& hash_name, const std::string& got_hash,
                                             const std::string& expected_hash, const std::string& filepath)
    : std::runtime_error(fmt::format("File {} hash mismatch. Expected hash {}. Got hash {} ({})", filepath,
                                     expected_hash, got_hash, hash_name)),
      hash_name(hash_name), got_hash(got_hash), expected_hash(expected_hash), filepath(filepath)
{}

std::string message_of(const std::exception_ptr& error)
{
    return describe(error, [](const std::exception& standard) { return standard.what(); });
}

std::string user_message_of(const std::exception_ptr& error)
{
    return describe(error, [](const std::exception& standard) -> std::string {
        const auto* ours = dynamic_cast<const LauncherException*>(&standard);
        return ours ? ours->user_message() : standard.what();
    });
}

std::string type_name_of(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    // The demangler allocates with `malloc`, hence `std::free`. It gives null on failure, and the
    // mangled name then serves instead.
    const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr),
                                                          std::free);
    // std::throw_with_nested wraps the class in a template, whose argument is then the last name.
    return trim(split(readable ? readable.get() : mangled, ':').back(), "> ");
}

std::string error_report(const std::exception_ptr& error)
{
    return describe(error, [](const std::exception& standard) {
        if (const auto* traced = dynamic_cast<const TracedError*>(&standard))
            return traced->traceback();
        auto report = fmt::format("{}: {}", type_name_of(standard), standard.what());
        const auto* nested = dynamic_cast<const std::nested_exception*>(&standard);
        // The pointer is null when the error was nested while no other was being handled. Causes
        // of the cause follow by recursion: "A: x", "Caused by B: y", "Caused by C: z".
        if (nested && nested->nested_ptr())
            report += "\nCaused by " + error_report(nested->nested_ptr());
        return report;
    });
}

} // namespace brackwood
