/*
 * Starts a child process with a pipe on each standard stream, and gives the caller an object to
 * feed, read, poll and kill it. `spawn_process` makes the pipes, lets the child inherit only its
 * own ends, and moves the other ends into a `ChildProcess`. The child's ends close here when
 * `spawn_process` returns, so a read can tell that the child's side is gone. Handles are owned by
 * `Handle` throughout, which closes them on a throw too.
 */
#include "core_lib/platform/child_process.hpp"

#include "core_lib/common/exception.hpp"
#include "core_lib/platform/windows/wide.hpp"
#include "core_lib/platform/windows_command_line.hpp"

#include <algorithm>
#include <array>
#include <mutex>

namespace brackwood {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

using Handle = std::unique_ptr<void, HandleCloser>;

[[noreturn]] void throw_last_error(const std::string& message)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), message);
}

struct Pipe {
    Handle reading;
    Handle writing;
};

// Without security attributes neither end is inheritable; `InheritedHandles` later marks just the
// child's three. A child that inherited the writing end of its own input would never see that
// input end.
Pipe make_pipe()
{
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!CreatePipe(&reading, &writing, nullptr, 64 * 1024))
        throw_last_error("Unable to create a pipe");
    return {Handle(reading), Handle(writing)};
}

class ChildProcess final : public Process {
public:
    ChildProcess(Handle process, Handle input, Handle output, Handle error)
        : process_(std::move(process)), input_(std::move(input)), output_(std::move(output)), error_(std::move(error))
    {}

    std::int64_t pid() const override { return GetProcessId(process_.get()); }

    std::optional<int> poll() override
    {
        DWORD code = 0;
        // A wait of 0 only asks whether the process has ended. The exit code alone could not tell,
        // as a running process reports 259, which is also a valid exit code.
        if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_.get(), &code))
            return std::nullopt;
        return static_cast<int>(code);
    }

    void kill() override
    {
        // Terminating a process that has already ended fails, so a failure counts only while
        // `poll` has no exit code.
        if (!TerminateProcess(process_.get(), 1) && !poll())
            throw_last_error("Unable to kill the process");
    }

    // An anonymous pipe cannot be waited on.
    std::optional<std::string> read(Stream stream, std::chrono::milliseconds patience) override
    {
        const HANDLE pipe = (stream == Stream::Output ? output_ : error_).get();
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Peeking first keeps `ReadFile` from blocking, as it then asks for no more than is there.
        // Waiting bytes win over a passed deadline, so a patience of 0 still looks once. An empty
        // string means that nothing came in time, and `nullopt` that the pipe can no longer be
        // read.
        for (DWORD count = 0; PeekNamedPipe(pipe, nullptr, 0, nullptr, &count, nullptr); Sleep(5)) {
            if (count > 0) {
                std::string bytes(count, '\0');
                if (!ReadFile(pipe, bytes.data(), count, &count, nullptr))
                    break;
                bytes.resize(count);
                return bytes;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return std::string();
        }
        return std::nullopt;
    }

    // An anonymous pipe cannot be written without waiting, so the patience is not kept here.
    bool write(std::string_view bytes, std::chrono::milliseconds /*patience*/) override
    {
        const std::scoped_lock lock(input_mutex_);
        while (!bytes.empty() && input_) {
            DWORD count = 0;
            // At most 1 MiB goes into each call, so the size fits a DWORD: 2.5 MiB takes at least
            // three rounds.
            if (!WriteFile(input_.get(), bytes.data(), static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20)),
                           &count, nullptr))
                return false;
            bytes.remove_prefix(count);
        }
        return bytes.empty();
    }

    void close_input() override
    {
        // Waits for a write in progress, so the handle is not closed under it. Later writes find
        // `input_` empty and return false unless they have no bytes.
        const std::scoped_lock lock(input_mutex_);
        input_.reset();
    }

private:
    const Handle process_;
    std::mutex input_mutex_;
    Handle input_;
    const Handle output_;
    const Handle error_;
};

/// Limits what a child inherits to its own standard streams, whatever other threads are starting meanwhile.
class InheritedHandles {
public:
    explicit InheritedHandles(const std::array<HANDLE, 3>& handles) : handles_(handles)
    {
        for (const HANDLE handle : handles_)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        SIZE_T size = 0;
        // This call is expected to fail: it only reports the size that the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!InitializeProcThreadAttributeList(list(), 1, 0, &size) ||
            !UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(), sizeof(handles_),
                                       nullptr, nullptr))
            throw_last_error("Unable to prepare a process");
    }

    ~InheritedHandles() { DeleteProcThreadAttributeList(list()); }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    // The attribute list keeps a pointer to this array, not a copy, so it must stay in place until
    // the process is created.
    std::array<HANDLE, 3> handles_;
    std::vector<std::byte> storage_;
};

} // namespace

std::shared_ptr<Process> spawn_process(const std::vector<std::string>& command, const SpawnOptions& options)
{
    if (command.empty())
        throw ValueError("The command is empty.");
    auto input = make_pipe();
    auto output = make_pipe();
    auto error = make_pipe();
    InheritedHandles inherited({input.reading.get(), output.writing.get(), error.writing.get()});

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.reading.get();
    startup.StartupInfo.hStdOutput = output.writing.get();
    // When merged, both streams share the output pipe, and nothing is sent to the error pipe as a
    // standard stream.
    startup.StartupInfo.hStdError = (options.merge_error ? output : error).writing.get();
    startup.lpAttributeList = inherited.list();

    auto line = widen(windows_command_line(command));
    const wchar_t* directory = options.working_dir.empty() ? nullptr : options.working_dir.c_str();
    PROCESS_INFORMATION started{};
    // `CreateProcessW` may write into the command line, so it gets the mutable buffer of `line`.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, directory, &startup.StartupInfo, &started))
        throw_last_error("Unable to start " + command.front());
    CloseHandle(started.hThread);
    // Without `options.input` the writing end stays in `input` and closes on return, so the child
    // reads an end of input at once.
    return std::make_shared<ChildProcess>(Handle(started.hProcess),
                                          options.input ? Handle(std::move(input.writing)) : Handle(),
                                          std::move(output.reading), std::move(error.reading));
}

} // namespace brackwood
