// Processes and workers, in the shape of `subprocess.Popen` and `threading.Thread`.

#include "core_lib/common/process.hpp"

#include "core_lib/common/worker.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

using Milliseconds = std::chrono::milliseconds;

/// A process that a plugin has started by its own means.
class PluginProcess final : public Process {
public:
    // Accepts a process by its shape and not by its type: pid, poll and kill must exist, or a type
    // error is raised before any of them is used. The two output streams are optional.
    explicit PluginProcess(py::handle process) : process_(process)
    {
        if (!py::hasattr(process, "pid") || !py::hasattr(process, "poll") || !py::hasattr(process, "kill"))
            throw_wrong_type("a process", process);
        pid_ = from_python<std::int64_t>(process.attr("pid"));
        // A missing stdout or stderr is passed on as None, and a PipeReader is still built around
        // it, so read has a reader to ask for either stream.
        const auto reader_of = [&](const char* name) {
            return Shared(imported("_brackwood.process", "PipeReader")(py::getattr(process, name, py::none())));
        };
        output_ = reader_of("stdout");
        error_ = reader_of("stderr");
    }

    py::object original() const { return to_python(process_); }

    std::int64_t pid() const override { return pid_; }

    std::optional<int> poll() override
    {
        // The code is read as 64 bits because an unsigned crash code overflows a signed int:
        // 3221225477 (0xC0000005) becomes -1073741819 after the cast. None, which means still
        // running, stays absent.
        const auto code =
            with_python([&] { return from_python<std::optional<std::int64_t>>(original().attr("poll")()); });
        // Windows gives its crash codes unsigned.
        return code ? std::optional(static_cast<int>(*code)) : std::nullopt;
    }

    void kill() override
    {
        with_python([&] { original().attr("kill")(); });
    }

    std::optional<std::string> read(Stream stream, Milliseconds patience) override
    {
        // Absent and empty differ: None from the reader becomes absent, which read_stream treats
        // as the end of the stream, while empty bytes only mean that nothing has come yet.
        return with_python([&]() -> std::optional<std::string> {
            const auto bytes = (stream == Stream::Output ? output_ : error_).get().attr("read")(to_python(patience));
            return bytes.is_none() ? std::nullopt : std::optional(load_bytes(bytes));
        });
    }

private:
    Shared process_;
    Shared output_;
    Shared error_;
    std::int64_t pid_ = 0;
};

// Waits in slices of 100 ms, so a worker that is told to stop notices it between two slices even
// when the process stays silent. An empty read starts another slice, and the end of the stream
// reaches Python as None.
std::optional<Bytes> read_stream(Process& process, bool error_stream)
{
    for (;;) {
        this_worker::throw_if_stopped();
        auto bytes = process.read(error_stream ? Process::Stream::Error : Process::Stream::Output, Milliseconds(100));
        if (!bytes)
            return std::nullopt;
        if (!bytes->empty())
            return Bytes{std::move(*bytes)};
    }
}

void bind_process(Module& module)
{
    // Reading returncode asks the process again, as it is bound to the same function as poll() and
    // not to a stored value.
    module.type<Process>("Process")
        .property("pid", &Process::pid)
        .property("returncode", &Process::poll)
        .def("poll(self)", &Process::poll)
        .def("kill(self)", &Process::kill)
        .def("_wait(self)", &wait_for_exit)
        .def("_read(self, error_stream)", &read_stream);

    // A plugin's own process goes wherever the launcher's does, and comes back as itself.
    auto& binding = amend_binding(typeid(Process));
    // The previous loader is captured before the assignment replaces it. The result is made a
    // pointer to Process before its type is erased, because share casts the void pointer back to
    // exactly that type.
    binding.load = [own = binding.load, type = binding.type](py::handle value) -> std::shared_ptr<void> {
        if (py::isinstance(value, type))
            return own(value);
        return std::shared_ptr<Process>(std::make_shared<PluginProcess>(value));
    };
    binding.share = [own = binding.share](std::shared_ptr<void> process) {
        const auto* foreign = dynamic_cast<PluginProcess*>(static_cast<Process*>(process.get()));
        return foreign ? foreign->original() : own(std::move(process));
    };
}

// Returns nothing whether or not the worker ended within the timeout, so a caller that needs to
// know asks is_alive afterwards.
void join_worker(const Worker& worker, std::optional<Milliseconds> timeout)
{
    if (timeout)
        worker.wait_for(*timeout);
    else
        worker.wait();
}

void bind_worker(Module& module)
{
    module.type<Worker>("Worker")
        .def("is_alive(self)", &Worker::is_running)
        .def("join(self, timeout=None)", &join_worker);

    // A patch may answer with a thread of its own, which the launcher never uses.
    auto& binding = amend_binding(typeid(Worker));
    // A value that is no bound Worker, None included, is not looked into: a default Worker takes
    // its place, so the conversion of a patch's answer succeeds.
    binding.load = [own = binding.load, type = binding.type](py::handle value) -> std::shared_ptr<void> {
        return py::isinstance(value, type) ? own(value) : std::make_shared<Worker>();
    };
}

} // namespace

BRACKWOOD_MODULE("_brackwood.process")
{
    bind_process(module);
    bind_worker(module);
    module.run_source();
}

} // namespace brackwood::python
