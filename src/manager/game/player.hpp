#pragma once

#include "core_lib/common/qstring.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

// How the parts of the game manager reach the player, from any thread.

namespace brackwood {

inline constexpr std::chrono::seconds QUESTION_TIMEOUT{120};
inline constexpr std::chrono::seconds RETRY_QUESTION_TIMEOUT{60};

inline void show_error(const App& app, QAnyStringView message)
{
    Q_EMIT app.widget_manager().signal.show_error_message(message.toString());
}

inline void show_warning(const App& app, QAnyStringView message)
{
    Q_EMIT app.widget_manager().signal.show_warning_message(message.toString());
}

inline DownloadSignal& downloads(const App& app)
{
    return app.widget_manager().download_signal;
}

} // namespace brackwood
