#pragma once

#include "core_lib/common/partial_match.hpp"
#include "core_lib/platform/child_process.hpp"

#include <functional>

namespace brackwood {

/// Turns a stream of bytes into lines of valid UTF-8. "\r\n", "\r" and "\n" each end a line.
class LineSplitter {
public:
    /// `unbroken` is never parted by the cut of a long line, so that a token in it can be concealed whole.
    explicit LineSplitter(std::string unbroken = {}) : unbroken_(std::move(unbroken)) {}

    /// The lines that these bytes complete, each ending with "\n". A line without end is cut at 1 MiB, before an
    /// `unbroken` that the cut would part.
    std::vector<std::string> feed(std::string_view bytes);

    /// What is left at the end of the stream: a line without "\n", or nothing.
    std::optional<std::string> finish();

private:
    std::string pending_;
    PartialMatch unbroken_;
    bool after_carriage_return_ = false;
};

/// Hands each line of a stream to `on_line` (see `LineSplitter`), until the stream ends or `keep_reading`, which is
/// asked several times a second, answers false. Throws `Cancelled` on a stop request.
void read_lines(Process& process, Process::Stream stream, const std::function<void(std::string line)>& on_line,
                const std::function<bool()>& keep_reading = {}, std::string unbroken = {});

/// Waits for the exit code. Throws `Cancelled` on a stop request, and leaves the process running.
int wait_for_exit(Process& process);

class ProcessTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RunOptions {
    std::filesystem::path working_dir;
    bool merge_error = false;
    std::optional<std::chrono::milliseconds> timeout;
};

/// The texts are valid UTF-8, with "\n" for every line ending.
struct CompletedProcess {
    int exit_code = 0;
    std::string output;
    std::string error;
};

/// Runs a helper program to its end. It is killed on `ProcessTimeout` and on `Cancelled`.
CompletedProcess run_process(const std::vector<std::string>& command, const RunOptions& options = {});

} // namespace brackwood
