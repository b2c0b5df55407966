#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwood {

/// A child process. Destroying the handle neither kills it nor waits for it: the game outlives the launcher.
/// Any thread may call any operation, with one reader for each stream.
class Process {
public:
    enum class Stream { Output, Error };

    virtual ~Process() = default;

    virtual std::int64_t pid() const = 0;

    /// The exit code once the process has ended; minus the signal's number when a signal ended it.
    virtual std::optional<int> poll() = 0;

    /// Does nothing when the process has ended.
    virtual void kill() = 0;

    /// The next bytes of a stream: empty when none came within `patience`, absent at the stream's end.
    virtual std::optional<std::string> read(Stream stream, std::chrono::milliseconds patience) = 0;

    /// Hands bytes to the input of a process started with `SpawnOptions::input`. False when it took them not all within
    /// `patience`, or has closed its input, or has none.
    virtual bool write(std::string_view /*bytes*/, std::chrono::milliseconds /*patience*/) { return false; }

    /// Ends the input, so that the process reads to its end.
    virtual void close_input() {}
};

struct SpawnOptions {
    std::filesystem::path working_dir; ///< Empty for the launcher's own.
    bool merge_error = false;          ///< Standard error goes into the output stream.
    bool input = false;                ///< A pipe that `Process::write` fills, rather than no input.
};

/// Starts a program without a shell or a console window, with no input and with pipes that no other child inherits.
/// Throws `std::system_error` when it cannot be started.
std::shared_ptr<Process> spawn_process(const std::vector<std::string>& command, const SpawnOptions& options = {});

} // namespace brackwood
