#pragma once

#include "python/bridge/module.hpp"

namespace brackwood::python {

/// Binds a class derived from `SignalTransferItem`, with the operations that they all have. Python sees it derived from
/// `base`, or from `SignalTransferItem`, the base of every request, a plugin's own included.
template <class Request>
Class bind_request(Module& module, const char* name, py::object base = {})
{
    using Answer = typename decltype(std::declval<Request>().result())::value_type;
    const auto seen_as = [](const char* view) {
        return [view](py::handle request) -> py::object { return imported("_brackwood.request", view)(request); };
    };
    auto type = [&] {
        if constexpr (std::is_same_v<Request, SignalTransferItem<Shared>>)
            return module.type<Request>(name);
        else
            return module.type<Request>(name, base ? base : binding_of(typeid(SignalTransferItem<Shared>)).type);
    }();
    using Timeout = std::optional<std::chrono::milliseconds>;
    return type.property("result_queue", seen_as("AnswerQueue"))
        .property("wait_event", seen_as("AnswerEvent"))
        .def("answer(self, value)", [](Request& request, Answer value) { request.answer(std::move(value)); })
        .def("wait(self, timeout=10)", [](Request& request, Timeout timeout) { return request.wait(timeout); })
        .def("result(self)", [](Request& request) { return request.result(); })
        // The steps of the queue and the event. A taken answer comes with whether there was one, since it may be None.
        .def("_put(self, value)", [](Request& request, Answer value) { return request.put(std::move(value)); })
        .def("_take(self, timeout)",
             [](Request& request, Timeout timeout) {
                 auto taken = request.take(timeout);
                 return std::pair(taken.has_value(), std::move(taken));
             })
        .def("_set(self)", [](Request& request) { request.set(); })
        .def("_is_set(self)", [](const Request& request) { return request.is_set(); });
}

} // namespace brackwood::python
