#include "core_lib/qt/picture_process.hpp"

#include "core_lib/common/process.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"
#include "core_lib/qt/picture_answer.hpp"
#include "core_lib/qt/picture_decoder.hpp"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <semaphore>
#include <thread>

namespace brackwood {
namespace {

using namespace std::chrono_literals;

/// Each process may take its whole limit, so only this many run at once.
std::counting_semaphore<2> decoder_slots(2);

const char* const OUT_OF_MEMORY = tr_key("This picture needs more memory to decode than the launcher gives a picture.");
const char* const TOO_LONG = tr_key("This picture takes longer to decode than the launcher gives a picture.");
const char* const STOPPED = tr_key("The picture's decoder stopped on this picture.");
const char* const NO_DECODER = tr_key("The launcher's picture decoder cannot be started.");

// What crosses the pipe is written with the same stream at both ends, so its layout needs no spelling out beyond this.

QByteArray encode_requests(std::span<const PictureRequest> requests)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(ANSWER_STREAM_VERSION);
    stream << quint32(requests.size());
    for (const auto& [source, options] : requests) {
        if (const auto* path = std::get_if<fs::path>(&source))
            stream << quint8(0) << to_qt(*path);
        else
            stream << quint8(1) << QByteArray::fromStdString(std::get<std::string>(source));
        stream << options.fit << options.cover << options.auto_transform << options.grow_drawing;
    }
    return bytes;
}

// The decoder's side.

AnswerHeader decode_one(QDataStream& requests, QImage& image, std::atomic<bool>& out_of_memory)
{
    quint8 kind = 0;
    QString path;
    QByteArray bytes;
    PictureOptions options;
    requests >> kind;
    if (kind == 0)
        requests >> path;
    else
        requests >> bytes;
    requests >> options.fit >> options.cover >> options.auto_transform >> options.grow_drawing;

    QBuffer buffer(&bytes);
    QImageReader reader;
    if (kind == 0)
        reader.setFileName(path);
    else
        reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    const auto format = QByteArray::fromStdString(picture_format(reader));
    out_of_memory = false;
    try {
        auto decoded = decode_picture(reader, options);
        image = in_answer_form(std::move(decoded.image));
        const bool ran_out = image.isNull() && out_of_memory;
        return {.answer = ran_out          ? Answer::OutOfMemory
                          : image.isNull() ? Answer::Undecodable
                                           : Answer::Decoded,
                .size = decoded.size,
                .format = format,
                .image_format = image.format(),
                .image_size = image.size(),
                .bytes_per_line = image.bytesPerLine(),
                .colour_table = image.colorTable()};
    } catch (const ValueError& error) {
        return {.answer = Answer::Refused, .refused = error.what(), .format = format};
    }
}

void write_all(std::FILE* output, const char* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, output) != size)
        throw std::system_error(errno, std::generic_category(), "Unable to hand back a picture");
}

// The launcher's side.

enum class Ending { None, Ended, OutOfMemory, TooLong };

/// The decoder's answers, as they come, each within the time that a picture has.
class Answers {
public:
    explicit Answers(Process& decoder) : decoder_(decoder) {}

    void start_picture() { deadline_ = std::chrono::steady_clock::now() + PICTURE_TIME_LIMIT; }

    /// Fills `into` whole, or says why it could not.
    Ending read(char* into, std::size_t size)
    {
        while (size > 0) {
            if (pending_.empty()) {
                if (const auto ending = fill(); ending != Ending::None)
                    return ending;
                continue;
            }
            const auto count = std::min(size, pending_.size() - taken_);
            std::memcpy(into, pending_.data() + taken_, count);
            into += count;
            size -= count;
            taken_ += count;
            if (taken_ == pending_.size()) {
                pending_.clear();
                taken_ = 0;
            }
        }
        return Ending::None;
    }

    /// A decoder that ended on its own, as some do when an allocation fails where nothing checks it, ran out of memory
    /// when it had taken most of what it may.
    bool took_most_memory() const { return peak_ > DECODER_MEMORY_LIMIT / 4 * 3; }

private:
    Ending fill()
    {
        this_worker::throw_if_stopped();
        // Where the system cannot hold the decoder to its limit, it is watched instead.
        peak_ = std::max(peak_, resident_memory(decoder_.pid()).value_or(0));
        if (peak_ > DECODER_MEMORY_LIMIT)
            return Ending::OutOfMemory;
        if (std::chrono::steady_clock::now() > deadline_)
            return Ending::TooLong;
        // What it says on its error stream is dropped, so that the stream never fills and holds it.
        decoder_.read(Process::Stream::Error, 0ms);
        auto bytes = decoder_.read(Process::Stream::Output, 10ms);
        if (!bytes)
            return Ending::Ended;
        pending_ = std::move(*bytes);
        return Ending::None;
    }

    Process& decoder_;
    std::string pending_;
    std::size_t taken_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::uint64_t peak_ = 0;
};

std::string reason_for(Ending ending, const Answers& answers, Process& decoder)
{
    if (ending == Ending::OutOfMemory)
        return OUT_OF_MEMORY;
    if (ending == Ending::TooLong)
        return TOO_LONG;
    // Its stream ends as it does; the exit code follows at once.
    std::optional<int> exit_code;
    for (int tries = 0; tries < 100 && !(exit_code = decoder.poll()); ++tries)
        this_worker::sleep_for(10ms);
    return exit_code == DECODER_OUT_OF_MEMORY || answers.took_most_memory() ? OUT_OF_MEMORY : STOPPED;
}

/// The next answer, or why none came. Each is read only as far as what was `asked` allows.
std::variant<PictureResult, std::string> receive(Answers& answers, Process& decoder, const PictureOptions& asked)
{
    answers.start_picture();
    quint32 length = 0;
    if (const auto ending = answers.read(reinterpret_cast<char*>(&length), sizeof(length)); ending != Ending::None)
        return reason_for(ending, answers, decoder);
    if (length > MAX_HEADER_BYTES)
        return std::string(UNREADABLE_ANSWER);
    QByteArray header_bytes(qsizetype(length), Qt::Uninitialized);
    if (const auto ending = answers.read(header_bytes.data(), header_bytes.size()); ending != Ending::None)
        return reason_for(ending, answers, decoder);

    const auto header = read_header(header_bytes);
    if (!header)
        return std::string(UNREADABLE_ANSWER);
    if (auto refusal = refusal_of(*header, asked))
        return *std::move(refusal);
    PictureResult result{.size = header->size, .format = header->format.toStdString()};
    if (header->answer == Answer::Refused)
        result.refused = to_std(header->refused);
    if (header->answer == Answer::OutOfMemory)
        result.refused = OUT_OF_MEMORY;
    if (header->answer == Answer::Decoded) {
        result.image = declared_image(*header);
        if (result.image.isNull())
            return std::string(UNREADABLE_ANSWER);
        if (const auto ending =
                answers.read(reinterpret_cast<char*>(result.image.bits()), std::size_t(result.image.sizeInBytes()));
            ending != Ending::None)
            return reason_for(ending, answers, decoder);
    }
    quint32 end = 0;
    if (const auto ending = answers.read(reinterpret_cast<char*>(&end), sizeof(end)); ending != Ending::None)
        return reason_for(ending, answers, decoder);
    if (end != ANSWER_END)
        return std::string(OTHER_BYTES_THAN_DECLARED);
    return result;
}

/// Ends it, and collects it, so that no ended process is left behind for every picture that failed.
void end_decoder(Process& decoder)
{
    decoder.kill();
    for (int tries = 0; tries < 100 && !decoder.poll(); ++tries)
        std::this_thread::sleep_for(10ms);
}

/// For the log: a file by its name, and bytes, which may be anything, by their count alone.
std::string named(const PictureRequest& request)
{
    if (const auto* path = std::get_if<fs::path>(&request.source))
        return path->string();
    return fmt::format("a picture of {} bytes", std::get<std::string>(request.source).size());
}

/// As many of the requests as one decoder answers, at least one: it ends on a picture that fails it.
std::size_t decode_some(const std::vector<std::string>& command, std::span<const PictureRequest> requests,
                        std::span<PictureResult> results)
{
    std::shared_ptr<Process> decoder;
    try {
        decoder = spawn_process(command, {.input = true});
    } catch (const std::system_error& error) {
        core_logger.error("{}: {}", command.front(), error.what());
        results.front().refused = NO_DECODER;
        return 1;
    }
    // It reads all that it is asked before it answers, so this waits on nothing but its start, and one that takes
    // not all within a picture's time has the first picture's time gone.
    const bool asked = decoder->write(encode_requests(requests).toStdString(), PICTURE_TIME_LIMIT);
    decoder->close_input();
    if (!asked) {
        const char* reason = decoder->poll() ? STOPPED : TOO_LONG;
        core_logger.warning("The picture decoder took not all that it was asked, and {} fails: {}",
                            named(requests.front()), reason);
        results.front().refused = reason;
        end_decoder(*decoder);
        return 1;
    }
    Answers answers(*decoder);
    try {
        for (std::size_t index = 0; index < requests.size(); ++index) {
            auto answer = receive(answers, *decoder, requests[index].options);
            if (auto* reason = std::get_if<std::string>(&answer)) {
                core_logger.warning("The picture decoder's answer for {} is refused: {}", named(requests[index]),
                                    *reason);
                results[index].refused = std::move(*reason);
                end_decoder(*decoder);
                return index + 1;
            }
            results[index] = std::get<PictureResult>(std::move(answer));
        }
    } catch (...) {
        end_decoder(*decoder);
        throw;
    }
    // It has answered all and ends at once, or else whatever else it does is of no use.
    for (int tries = 0; tries < 10 && !decoder->poll(); ++tries)
        std::this_thread::sleep_for(10ms);
    end_decoder(*decoder);
    return requests.size();
}

} // namespace

fs::path picture_decoder_path()
{
    const std::string name = get_platform_info().is_windows() ? "brackwood-picture.exe" : "brackwood-picture";
    return executable_path().parent_path() / name;
}

void serve_pictures(std::FILE* input, std::FILE* output, std::atomic<bool>& out_of_memory)
{
    QFile request_file;
    if (!request_file.open(input, QIODevice::ReadOnly))
        return;
    const QByteArray request = request_file.readAll();
    QDataStream requests(request);
    requests.setVersion(ANSWER_STREAM_VERSION);
    quint32 count = 0;
    requests >> count;
    for (quint32 index = 0; index < count && requests.status() == QDataStream::Ok; ++index) {
        QImage image;
        const AnswerHeader header = decode_one(requests, image, out_of_memory);
        const QByteArray framed = framed_header(header);
        write_all(output, framed.constData(), std::size_t(framed.size()));
        if (header.answer == Answer::Decoded)
            write_all(output, reinterpret_cast<const char*>(image.constBits()), std::size_t(image.sizeInBytes()));
        write_all(output, reinterpret_cast<const char*>(&ANSWER_END), sizeof(ANSWER_END));
        std::fflush(output);
    }
}

std::vector<PictureResult> decode_in_decoder(std::span<const PictureRequest> requests)
{
    return decode_in_decoder(requests, {picture_decoder_path().string()});
}

std::vector<PictureResult> decode_in_decoder(std::span<const PictureRequest> requests,
                                             const std::vector<std::string>& command)
{
    std::vector<PictureResult> results(requests.size());
    // Waited for as everything else here is, so that a stop request ends the wait: a quit never waits on a decoder.
    while (!decoder_slots.try_acquire_for(50ms))
        this_worker::throw_if_stopped();
    const std::unique_ptr<void, void (*)(void*)> slot(&decoder_slots, [](void*) { decoder_slots.release(); });
    for (std::size_t done = 0; done < requests.size();)
        done += decode_some(command, requests.subspan(done), std::span(results).subspan(done));
    return results;
}

} // namespace brackwood
