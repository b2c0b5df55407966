// The value types that every module may use.

#include "core_lib/common/date_time.hpp"
#include "core_lib/log/logger.hpp"
#include "python/bridge/module.hpp"

#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QUrl>

namespace brackwood::python {
namespace {

// Converts a Qt value type to and from its PyQt class by address, with a copy on each side, so
// neither language holds memory that the other owns. The path, such as "QtGui.QColor", names the
// class and also appears in the type error. It is captured as a bare pointer, so it must outlive
// the conversion, as a string literal does.
template <class T>
void bind_qt_value(Module& module, const char* path)
{
    const auto load = [path](py::handle value) -> T {
        // None becomes a default-constructed value, for instance an invalid QColor or a null
        // QIcon.
        if (value.is_none())
            return {};
        // This check has to precede the cast below, which takes the address on trust of the type.
        if (!py::isinstance(value, Module::pyqt_attribute(path)))
            throw_wrong_type(path, value);
        // sip returns the address of the C++ object as a Python integer. The value is copied out
        // while the caller still holds the Python object.
        return *static_cast<const T*>(PyLong_AsVoidPtr(imported("PyQt6.sip", "unwrapinstance")(value).ptr()));
    };
    const auto dump = [path](const T& value) {
        // PyQt makes the copy that it will own.
        const auto type = Module::pyqt_attribute(path);
        // wrapinstance only wraps the address of `value`, which may be gone soon after. Calling
        // the class on that wrapper runs its copy constructor.
        return type(imported("PyQt6.sip", "wrapinstance")(reinterpret_cast<std::uintptr_t>(&value), type));
    };
    module.conversion<T>(load, dump);
}

DateTime load_date_time(py::handle value)
{
    // datetime is a subclass of date, so one check covers both. A date of 2 January 2024 becomes
    // "2024-01-02"; any other value must already be text.
    const auto text =
        py::isinstance(value, imported("datetime", "date")) ? value.attr("isoformat")() : py::cast<py::object>(value);
    const auto time = DateTime::parse(load_text(text));
    if (!time)
        throw py::value_error(std::string(py::repr(value)) + " is not a date and time");
    return *time;
}

py::object dump_date_time(const DateTime& time)
{
    return imported("datetime", "datetime").attr("fromisoformat")(time.text());
}

Timestamp load_timestamp(py::handle value)
{
    const auto time = load_date_time(value);
    // A time without a known instant falls back to its wall clock reading.
    return time.instant().value_or(time.wall_clock);
}

Logger load_logger(py::handle value)
{
    // A Logger does not own its name, and Python keeps every logger for good.
    return Logger(value.attr("name").cast<std::string_view>());
}

} // namespace

BRACKWOOD_MODULE("_brackwood.values")
{
    module.conversion<DateTime>(load_date_time, dump_date_time);
    // A timestamp goes out as a date and time in UTC.
    module.conversion<Timestamp>(load_timestamp, [](Timestamp time) { return DateTime::utc(time); });
    module.conversion<Logger>(load_logger,
                              [](const Logger& logger) { return imported("logging", "getLogger")(logger.name()); });

    module.conversion<QVariantMap>(
        [](py::handle value) {
            // The map passes through JSON text in both directions. A document whose top level is
            // not an object, such as a list, arrives as an empty map, because `object()` is empty
            // for it.
            return QJsonDocument::fromJson(dump_json(load_document(value)).c_str()).object().toVariantMap();
        },
        [](const QVariantMap& map) { return parse_json(QJsonDocument::fromVariant(map).toJson().toStdString()); });

    bind_qt_value<QColor>(module, "QtGui.QColor");
    bind_qt_value<QIcon>(module, "QtGui.QIcon");
    bind_qt_value<QImage>(module, "QtGui.QImage");
    bind_qt_value<QPalette>(module, "QtGui.QPalette");
    bind_qt_value<QPixmap>(module, "QtGui.QPixmap");
    bind_qt_value<QPoint>(module, "QtCore.QPoint");
    bind_qt_value<QRect>(module, "QtCore.QRect");
    bind_qt_value<QSize>(module, "QtCore.QSize");
    bind_qt_value<QUrl>(module, "QtCore.QUrl");
}

} // namespace brackwood::python
