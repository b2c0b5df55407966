#pragma once

#include "core_lib/common/qstring.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

// How the parts of the game manager reach the player, from any thread.

namespace brackwood {

inline constexpr std::chrono::seconds QUESTION_TIMEOUT{120};
inline constexpr std::chrono::seconds RETRY_QUESTION_TIMEOUT{60};

inline void show_error(const App& app, const QString& message)
{
    Q_EMIT app.widget_manager().signal.show_error_message(message);
}

inline void show_error(const App& app, const std::string& message)
{
    show_error(app, to_qt(message));
}

inline void show_error(const App& app, const char* message)
{
    show_error(app, to_qt(message));
}

inline void show_warning(const App& app, std::string_view message)
{
    Q_EMIT app.widget_manager().signal.show_warning_message(to_qt(message));
}

inline DownloadSignal& downloads(const App& app)
{
    return app.widget_manager().download_signal;
}

/// Workers take turns to ask a question. The GUI thread never waits for its turn, since the worker that holds the
/// lock is waiting for the GUI thread to show its question.
std::unique_lock<std::recursive_mutex> take_turn(std::recursive_mutex& mutex);

} // namespace brackwood
