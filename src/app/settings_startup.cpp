#include "app/settings_startup.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/common/toml.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "manager/settings/settings_manager.hpp"

namespace brackwood {
namespace {

std::string list_problems(const ConfigValidationError& failure)
{
    std::string text = "Some settings contain invalid values:";
    for (const auto& [section, problems] : failure.errors) {
        for (const auto& [location, message] : problems)
            text += fmt::format("\n- [{}]{}{}: {}", section, location.empty() ? "" : " ", join(location, "."), message);
    }
    return text;
}

std::string summarize(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ConfigValidationError& error) {
        return list_problems(error);
    } catch (const TomlSyntaxError& error) {
        return fmt::format("The settings file contains invalid TOML syntax.\n{}", error.what());
    } catch (const std::system_error&) {
        return "The settings file could not be read.\n"
               "Check that the file exists and that you have permission to read it.";
    } catch (...) {
        return "An unexpected error prevented the settings from loading.";
    }
}

/// In English, since the language is itself one of the settings.
void report(const fs::path& file, const std::exception_ptr& failure)
{
    const auto details = fmt::format("Settings file: {}\n\n{}\n\n"
                                     "Correct the settings file and restart the launcher to try again.\n\n"
                                     "--- Technical details ---\n{}",
                                     file, summarize(failure), error_report(failure));
    messagebox::error_with_plain_text(nullptr, "Settings Error",
                                      "Settings could not be loaded. Default settings are now in use.\n"
                                      "The original settings file will not be overwritten.\n"
                                      "Settings changes made during this session will not be saved.",
                                      to_qt(details));
}

} // namespace

void load_settings(SettingsManager& settings)
{
    const auto file = settings.path().value();
    // Only a name that holds nothing at all is free for the defaults: a folder, a link to nowhere or an entry that
    // cannot be looked at is the player's, and is reported as a file that cannot be read.
    if (!anything_at(file)) {
        settings.load_defaults();
        settings.save();
        return;
    }
    try {
        settings.load();
    } catch (...) {
        settings.load_defaults(true);
        report(file, std::current_exception());
    }
}

} // namespace brackwood
