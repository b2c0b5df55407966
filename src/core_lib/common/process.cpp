#include "core_lib/common/process.hpp"

#include "core_lib/common/text.hpp"
#include "core_lib/common/worker.hpp"

#include <array>
#include <utility>

namespace brackwood {

using namespace std::chrono_literals;

namespace {

constexpr std::size_t LONGEST_LINE = std::size_t{1024} * 1024;

bool continues_a_character(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

std::string as_text(std::string_view bytes)
{
    return replace_all(replace_all(repair_utf8(bytes), "\r\n", "\n"), "\r", "\n");
}

CompletedProcess collect(Process& process, const std::function<void()>& check_patience)
{
    std::array<std::string, 2> bytes;
    std::optional<int> exit_code;
    // What a process wrote is in its pipes once it has ended, whoever else still holds them open.
    for (bool busy = true; busy || !exit_code;) {
        check_patience();
        if (!busy)
            this_worker::sleep_for(2ms);
        busy = false;
        exit_code = process.poll();
        for (const auto stream : {Process::Stream::Output, Process::Stream::Error}) {
            const auto chunk = process.read(stream, 0ms).value_or("");
            bytes.at(static_cast<std::size_t>(stream)) += chunk;
            busy = busy || !chunk.empty();
        }
    }
    return {*exit_code, as_text(bytes[0]), as_text(bytes[1])};
}

} // namespace

std::vector<std::string> LineSplitter::feed(std::string_view bytes)
{
    std::vector<std::string> lines;
    const auto end_line = [&] {
        lines.push_back(repair_utf8(std::exchange(pending_, {})) + '\n');
        unbroken_.reset();
    };
    // What may be the start of the unbroken text goes on to the next line. Only a text as long as a line is parted.
    const auto cut_line = [&] {
        const auto carried = unbroken_.open() < pending_.size() ? unbroken_.open() : 0;
        auto rest = pending_.substr(pending_.size() - carried);
        pending_.resize(pending_.size() - carried);
        lines.push_back(repair_utf8(std::exchange(pending_, std::move(rest))) + '\n');
    };
    for (const char byte : bytes) {
        const bool completes_pair = std::exchange(after_carriage_return_, byte == '\r') && byte == '\n';
        if (completes_pair)
            continue;
        if (byte == '\r' || byte == '\n') {
            end_line();
            continue;
        }
        if (pending_.size() >= LONGEST_LINE + (continues_a_character(byte) ? 3 : 0))
            cut_line();
        pending_ += byte;
        unbroken_.advance(byte);
    }
    return lines;
}

std::optional<std::string> LineSplitter::finish()
{
    if (pending_.empty())
        return std::nullopt;
    return repair_utf8(std::exchange(pending_, {}));
}

void read_lines(Process& process, Process::Stream stream, const std::function<void(std::string line)>& on_line,
                const std::function<bool()>& keep_reading, std::string unbroken)
{
    LineSplitter splitter(std::move(unbroken));
    while (!keep_reading || keep_reading()) {
        this_worker::throw_if_stopped();
        const auto bytes = process.read(stream, 100ms);
        if (!bytes)
            break;
        for (auto& line : splitter.feed(*bytes))
            on_line(std::move(line));
    }
    if (auto rest = splitter.finish())
        on_line(*std::move(rest));
}

int wait_for_exit(Process& process)
{
    for (;;) {
        if (const auto exit_code = process.poll())
            return *exit_code;
        this_worker::sleep_for(50ms);
    }
}

CompletedProcess run_process(const std::vector<std::string>& command, const RunOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    const auto process = spawn_process(command, {options.working_dir, options.merge_error});
    try {
        return collect(*process, [&] {
            this_worker::throw_if_stopped();
            if (options.timeout && std::chrono::steady_clock::now() - started > *options.timeout)
                throw ProcessTimeout(fmt::format("{} timed out after {:g} seconds", command.front(),
                                                 std::chrono::duration<double>(*options.timeout).count()));
        });
    } catch (...) {
        process->kill();
        throw;
    }
}

} // namespace brackwood
