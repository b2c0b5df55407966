/*
 * Binds the requests with which plugins ask the user something, the notices and plain texts they
 * can show, and the manager whose signals carry them. The request classes form a chain in Python,
 * each built on the type of the one before, so they are bound in that order. Error notices travel
 * as dictionaries, converted by a loader and a dumper that mirror each other.
 */
#include "manager/widget/widget_manager.hpp"

#include "python/bindings/request.hpp"
#include "python/services.hpp"

namespace brackwood::python {
namespace {

/// A plugin's own requests carry any answer.
using AnyRequest = SignalTransferItem<Shared>;

// Reads a notice from any mapping. Fields are fetched with `get`, so a missing one and one set to
// None both end up as an empty optional, and unknown keys are ignored.
ErrorNotice load_notice(py::handle value)
{
    const auto fields = load_mapping(value);
    const auto text = [](const py::object& field) { return from_python<std::optional<QString>>(field); };
    // The error alone passes through log_text_of first, since the notice can hold only text.
    return {.title = text(fields.attr("get")("title")),
            .message = text(fields.attr("get")("message")),
            .error = text(imported("_brackwood.exceptions", "log_text_of")(fields.attr("get")("error")))};
}

// Turns a notice into a dictionary that load_notice can read back.
py::dict dump_notice(const ErrorNotice& notice)
{
    py::dict fields;
    // Only the first entry spells out its pair; it fixes the element type, and the braces after it
    // are converted to that type.
    for (const auto& [name, text] :
         {std::pair("title", notice.title), {"message", notice.message}, {"error", notice.error}}) {
        // Unset fields are left out instead of being stored as None, so a notice with only a title
        // becomes {"title": ...}. A text that is set but empty is kept.
        if (text)
            fields[name] = to_python(text);
    }
    return fields;
}

/// The members of every question, bound again on each class, since Python alone relates them.
template <class Request>
Class bind_question(Module& module, const char* name, const py::object& base)
{
    // Value and owner are named explicitly. For an inherited member, `&Request::title` has the
    // type of a pointer into the base class, and deduction would then make the setter take that
    // base. Naming Request converts the pointer, so getter and setter both work on the class being
    // bound.
    return bind_request<Request>(module, name, base)
        .template writable_field<decltype(Request::title), Request>("title", &Request::title)
        .template writable_field<decltype(Request::message), Request>("message", &Request::message)
        .template writable_field<decltype(Request::details), Request>("details", &Request::details)
        .template writable_field<decltype(Request::use_plain_text), Request>("use_plain_text",
                                                                             &Request::use_plain_text);
}

} // namespace

BRACKWOOD_MODULE("manager.widget")
{
    // `item` and `question` are kept because each serves as the Python base of the next class.
    // This makes isinstance hold along the chain: a SelectPathRequest is an AskForRequest, and
    // that is a SignalTransferItem.
    const auto item = bind_request<AnyRequest>(module, "SignalTransferItem").init("(self)", construct<AnyRequest>);
    const auto question = bind_question<AskForRequest>(module, "AskForRequest", item.type())
                              .init("(self, title, message)", construct<AskForRequest, QString, QString>);
    // `message` may be left out or None and then becomes an empty string, whereas a missing filter
    // stays unset, so the dialog's side can tell it from an empty one.
    bind_question<SelectPathRequest>(module, "SelectPathRequest", question.type())
        // The file dialog shows no message, so a plugin may give none.
        .init("(self, title, message, filter_raw=None)",
              [](QString title, const std::optional<QString>& message, std::optional<QString> filter) {
                  return std::make_shared<SelectPathRequest>(std::move(title), message.value_or(QString()),
                                                             std::move(filter));
              })
        .writable_field("filter", &SelectPathRequest::filter);

    module.conversion<ErrorNotice>(load_notice, dump_notice);
    module.mapping(BRACKWOOD_FIELDS(PlainErrorText, message, content));

    // The two signal objects are handed out as fields without a setter. Their classes are bound
    // below, under names nested in this one.
    module.type<WidgetManager>("WidgetManager")
        .field("signal", &WidgetManager::signal)
        .field("download_signal", &WidgetManager::download_signal)
        .def("register_plugin_apis(self, plugin_manager)", plugin_apis_of("widget_manager"));
    module.type<WidgetSignal>("WidgetManager.WidgetSignal")
        .signal("show_error_message", &WidgetSignal::show_error_message)
        .signal("show_and_print_error_message", &WidgetSignal::show_and_print_error_message)
        .signal("show_warning_message", &WidgetSignal::show_warning_message)
        .signal("show_info_message", &WidgetSignal::show_info_message)
        .signal("show_plain_error_text", &WidgetSignal::show_plain_error_text)
        .signal("enable_widget", &WidgetSignal::enable_widget)
        .signal("disable_widget", &WidgetSignal::disable_widget)
        .signal("askyesno", &WidgetSignal::askyesno)
        .signal("ask_for_path", &WidgetSignal::ask_for_path);
    module.type<DownloadSignal>("WidgetManager.DownloadSignal")
        .signal("started", &DownloadSignal::started)
        .signal("progress", &DownloadSignal::progress)
        .signal("finished", &DownloadSignal::finished)
        .signal("failed", &DownloadSignal::failed)
        .signal("removed", &DownloadSignal::removed)
        .signal("log", &DownloadSignal::log);
}

} // namespace brackwood::python
