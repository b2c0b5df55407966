/*
 * Starts programs through posix_spawnp and talks to them over pipes. `spawn_process` makes the
 * pipes, `SpawnPlan` arranges what the child sees, and the launcher's ends move into a
 * `ChildProcess`. The child's ends close here as `spawn_process` returns; while one stayed open, a
 * reader would never meet the end of its stream. Two mutexes split the handle's state, one for the
 * exit code and one for the input, so that a waiting write does not hold up `poll` or `kill`.
 */
#include "core_lib/platform/child_process.hpp"

#include "core_lib/common/exception.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <mutex>

extern char** environ; // NOLINT(readability-redundant-declaration): macOS declares it nowhere.

namespace brackwood {

namespace {

// Owns one descriptor, or none at -1. Moving leaves -1 behind, so that a number is closed once and
// not again after the system has reused it.
class Descriptor {
public:
    explicit Descriptor(int number = -1) : number_(number) {}
    Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}

    ~Descriptor()
    {
        if (number_ >= 0)
            ::close(number_);
    }

    int get() const { return number_; }

    void close()
    {
        if (number_ >= 0)
            ::close(std::exchange(number_, -1));
    }

private:
    int number_;
};

struct Pipe {
    Descriptor reading;
    Descriptor writing;
};

Pipe make_pipe()
{
    std::array<int, 2> ends{};
#ifdef __APPLE__
    const bool made = ::pipe(ends.data()) == 0 && ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
                      ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
#else
    // The flag is set as the pipe is made, so a process started meanwhile by another thread cannot
    // inherit an end.
    const bool made = ::pipe2(ends.data(), O_CLOEXEC) == 0;
#endif
    if (!made)
        throw std::system_error(errno, std::generic_category(), "Unable to create a pipe");
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

class ChildProcess final : public Process {
public:
    ChildProcess(pid_t pid, Descriptor input, Descriptor output, Descriptor error)
        : pid_(pid), input_(std::move(input)), output_(std::move(output)), error_(std::move(error))
    {}

    // Collects a child that has already ended, so that it does not stay a zombie; one still
    // running is left alone.
    ~ChildProcess() override { poll(); }

    std::int64_t pid() const override { return pid_; }

    std::optional<int> poll() override
    {
        const std::scoped_lock lock(mutex_);
        int status = 0;
        // With a code already stored, `waitpid` is skipped and 0 matches neither branch, as it
        // does while the child runs. An exit with 3 gives 3, and a death by SIGKILL gives -9.
        if (const auto ended = exit_code_ ? 0 : ::waitpid(pid_, &status, WNOHANG); ended == pid_)
            exit_code_ = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
        else if (ended < 0 && errno == ECHILD)
            exit_code_ = 0; // Something else in this process has collected it.
        return exit_code_;
    }

    void kill() override
    {
        // Once collected, the number may be another process's.
        const std::scoped_lock lock(mutex_);
        if (!exit_code_ && ::kill(pid_, SIGKILL) != 0)
            throw std::system_error(errno, std::generic_category(), "Unable to kill the process");
    }

    std::optional<std::string> read(Stream stream, std::chrono::milliseconds patience) override
    {
        pollfd pipe{.fd = (stream == Stream::Output ? output_ : error_).get(), .events = POLLIN};
        if (::poll(&pipe, 1, static_cast<int>(patience.count())) <= 0)
            return std::string();
        std::string bytes(std::size_t{64} * 1024, '\0');
        const auto count = ::read(pipe.fd, bytes.data(), bytes.size());
        // Zero means that every writing end is closed, including those that the child's own
        // children hold. An interrupted read counts as no bytes yet, not as the end.
        if (count == 0 || (count < 0 && errno != EINTR))
            return std::nullopt;
        bytes.resize(std::max<ssize_t>(count, 0));
        return bytes;
    }

    bool write(std::string_view bytes, std::chrono::milliseconds patience) override
    {
        // Taken before the lock, so that time spent waiting for another writer counts against the
        // patience.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        const std::scoped_lock lock(input_mutex_);
        while (!bytes.empty() && input_.get() >= 0) {
            // Rounded up: 0.4 ms left waits 1 ms, where truncation would give up early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pipe{.fd = input_.get(), .events = POLLOUT};
            if (left.count() <= 0 || ::poll(&pipe, 1, static_cast<int>(left.count())) == 0)
                return false;
            const auto count = ::write(input_.get(), bytes.data(), bytes.size());
            // A child that has closed its input shows up here as EPIPE, because `prepare_process`
            // has SIGPIPE ignored.
            if (count < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            // The pipe may take only a part: 4 of 10 bytes leaves 6 for the next round, and an
            // interrupted or refused write leaves all 10.
            bytes.remove_prefix(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        }
        return bytes.empty();
    }

    void close_input() override
    {
        // Waits for a running `write`, whose descriptor must not close and be reused under it.
        const std::scoped_lock lock(input_mutex_);
        input_.close();
    }

private:
    const pid_t pid_;
    std::mutex input_mutex_;
    Descriptor input_; ///< Never blocks, so that a process that reads nothing holds no writer past its patience.
    const Descriptor output_;
    const Descriptor error_;
    std::mutex mutex_;
    // Empty until the child is collected. Once set, it stays, and `pid_` is no longer used for a
    // system call.
    std::optional<int> exit_code_;
};

class SpawnPlan {
public:
    SpawnPlan(int input, int output, int error, const std::filesystem::path& working_dir)
    {
        posix_spawn_file_actions_init(&actions_);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, error, STDERR_FILENO);
        if (!working_dir.empty())
            posix_spawn_file_actions_addchdir_np(&actions_, working_dir.c_str());

        // A session of its own keeps the game out of reach of the launcher's terminal.
        short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF;
        // Libraries leave sockets inheritable.
#ifdef __APPLE__
        flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#else
        // The actions run in the order added, so this must follow the dup2 calls: a pipe end at 7
        // is first copied to 1, then closed.
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
#endif
        // An ignored signal stays ignored in a started program, so SIGPIPE is put back to its
        // default for the child.
        sigset_t ignored_here;
        sigemptyset(&ignored_here);
        sigaddset(&ignored_here, SIGPIPE);
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setsigdefault(&attributes_, &ignored_here);
        posix_spawnattr_setflags(&attributes_, flags);
    }

    ~SpawnPlan()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    // Takes a copy because the argument array needs mutable pointers, which stay valid while
    // `command` is not changed.
    pid_t start(std::vector<std::string> command) const
    {
        std::vector<char*> arguments;
        arguments.reserve(command.size() + 1);
        for (auto& word : command)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);

        pid_t pid = 0;
        // The error is the return value, not `errno`.
        if (const int error = posix_spawnp(&pid, arguments[0], &actions_, &attributes_, arguments.data(), environ))
            throw std::system_error(error, std::generic_category(), "Unable to start " + command.front());
        return pid;
    }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
};

} // namespace

std::shared_ptr<Process> spawn_process(const std::vector<std::string>& command, const SpawnOptions& options)
{
    if (command.empty())
        throw ValueError("The command is empty.");
    auto input = options.input ? make_pipe() : Pipe{Descriptor(), Descriptor()};
    auto output = make_pipe();
    auto error = make_pipe();
    // Only the launcher's end stops blocking; the child's reading end is a separate open file and
    // still waits for input as usual.
    if (input.writing.get() >= 0 && ::fcntl(input.writing.get(), F_SETFL, O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "Unable to create a pipe");
    // When merged, the error pipe gets no writer in the child, so reading `Stream::Error` meets
    // its end at once.
    const SpawnPlan plan(input.reading.get(), output.writing.get(),
                         (options.merge_error ? output : error).writing.get(), options.working_dir);
    const pid_t pid = plan.start(command);
    return std::make_shared<ChildProcess>(pid, std::move(input.writing), std::move(output.reading),
                                          std::move(error.reading));
}

} // namespace brackwood
