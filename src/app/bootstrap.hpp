#pragma once

#include "manager/app.hpp"

#include <array>
#include <functional>

namespace brackwood {

/// The work directory cannot be had, or cannot be used.
inline constexpr int EXIT_NO_WORK_DIR = -1;

/// Qt is shown the program's name alone, or it would take words such as "-style" for its own.
struct QtArguments {
    explicit QtArguments(char* program) : words{program, nullptr} {}

    int count = 1;
    std::array<char*, 2> words;
};

/// An error box for the short time before any application object exists, in English.
void show_error(const std::string& message, QtArguments& qt);

/// The folders of a launcher that has not started, and may not: no manager is made for it.
class UnstartedApp : public App {
public:
    using App::App;

    QWidget* main_window() const override { return nullptr; }
};

/// A warning box in the player's language, for a launcher that is not to start on its work directory. It reads the
/// settings, and writes nothing, since the folder may be another launcher's.
void tell_before_start(const App& folders, QtArguments& qt, const char* title,
                       const std::function<QString(const TranslationManager&)>& message);

/// The same, for a launcher that cannot write `folder`, which it needs, for the reason that `why` gives.
void tell_folder_unusable(const App& folders, QtArguments& qt, const fs::path& folder, std::error_code why);

} // namespace brackwood
