#pragma once

#include "core_lib/common/file_object.hpp"

#include <QString>

namespace brackwood {
class App;
struct GameLayout;
} // namespace brackwood

/// What the test page's buttons do. Each step blocks its worker, prints through the download log and reports its own
/// failures. Their files go under the work directory, so they never disturb the game directory's.
namespace brackwood::test_steps {

/// The sections of a version's document, as text. Absent when it cannot be had.
std::optional<QString> fetch_version_data(App& app, const std::string& ver);

void download_client(App& app, const std::string& ver);
void download_libraries(App& app, const std::string& ver);
void download_assets(App& app, const std::string& ver);
void parse_argument(App& app, const std::string& ver);

/// Returns when the game closes its output.
void launch_game(App& app, const std::string& ver);

std::pair<bool, std::vector<FileObject>> redownload_files(App& app, const std::vector<FileObject>& files);

// Shared by the steps.

void print(const App& app, std::string_view text);

/// Logs the error being handled and shows a box, unless the worker was asked to stop.
void report_failure(const App& app, const char* title, const char* message, std::string_view access_token = {});

/// Throws `UnsafePathError` for an id, which comes from a downloaded list, that could not name a folder in it.
GameLayout layout_for(const App& app, const std::string& ver);

} // namespace brackwood::test_steps
