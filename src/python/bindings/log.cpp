/*
 * Carries log records between Python's logging and the C++ capture, and exposes the capture and
 * its emitter. A record that comes from Python travels with its original object, so converting it
 * back returns that same object. A record born in C++ is rebuilt through logging.makeLogRecord.
 */
#include "core_lib/log/capture.hpp"
#include "python/bridge/log_level.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

using Seconds = std::chrono::duration<double>;
using Clock = std::chrono::system_clock;

/// Keeps the record itself, which the capture stores and signals with all that a plugin gave it.
LogRecord load_record(py::handle record)
{
    const auto number = from_python<int>(record.attr("levelno"));
    // The text comes from getMessage(), which has already merged the arguments into the message.
    // The number and name of the level are also handed to custom_level, which keeps what the
    // converted level alone might lose.
    return {.time = Clock::time_point(from_python<Clock::duration>(record.attr("created"))),
            .name = load_text(record.attr("name")),
            .level = level_from_python(number),
            .message = load_text(record.attr("getMessage")()),
            .custom_level = custom_level(number, load_text(py::str(record.attr("levelname")))),
            .origin = Shared(record)};
}

py::object dump_record(const LogRecord& record)
{
    // The pointer form of any_cast gives null instead of throwing when the record has no Python
    // origin. Borrowing adds a reference, so the returned object can outlive the C++ record.
    if (const auto* origin = std::any_cast<Shared>(&record.origin))
        return py::reinterpret_borrow<py::object>(origin->get());
    // The creation time is given in seconds with a fraction, so 1500 milliseconds after the epoch
    // becomes 1.5. A custom level number takes precedence over the converted one.
    const Json fields{{"name", record.name},
                      {"levelno", record.custom_level ? record.custom_level->number : level_to_python(record.level)},
                      {"levelname", level_name_of(record)},
                      {"msg", record.message},
                      {"created", Seconds(record.time.time_since_epoch()).count()}};
    return imported("logging", "makeLogRecord")(to_python(fields));
}

} // namespace

BRACKWOOD_MODULE("core_lib.log.default")
{
    module.constant("DEFAULT_FORMAT", DEFAULT_FORMAT);
    module.constant("DEFAULT_DATE_FORMAT", DEFAULT_DATE_FORMAT);
    module.conversion<LogRecord>(load_record, dump_record);
    // The record is taken by value, so the replacement message affects this line of output and not
    // the caller's record.
    module.def("_console_line(record, message)", [](LogRecord record, std::string message) {
        record.message = std::move(message);
        return console_line(record);
    });

    module.type<LogEmitter>("LogEmitter")
        .init("(self)", construct<LogEmitter>)
        .signal("message_emitted", &LogEmitter::message_emitted)
        .signal("record_emitted", &LogEmitter::record_emitted);

    // The emitter is returned by address, so plugins connect to the capture's own emitter and not
    // to a copy.
    module.type<LogCaptureHandler>("LogCapture")
        .init("(self, max_messages=5000)", construct<LogCaptureHandler, std::size_t>)
        .field("messages", &LogCaptureHandler::get_messages)
        .field("records", &LogCaptureHandler::records)
        .field("emitter", [](LogCaptureHandler& capture) { return &capture.emitter; })
        .def("_keep(self, record, line)", &LogCaptureHandler::emit)
        .def("get_messages(self)", &LogCaptureHandler::get_messages)
        .def("clear(self)", &LogCaptureHandler::clear);
    // The module's source runs last, when the names bound above are ready for it to use.
    module.run_source();
}

} // namespace brackwood::python
