#pragma once

#include "python/bridge/module.hpp"

namespace brackwood::python {

/// Binds a class derived from `SignalTransferItem`, with the operations that they all have.
template <class Request>
Class bind_request(Module& module, const char* name)
{
    using Answer = typename decltype(std::declval<Request>().result())::value_type;
    const auto seen_as = [](const char* view) {
        return [view](py::handle request) -> py::object { return imported("_brackwood.request", view)(request); };
    };
    return module.type<Request>(name)
        .property("result_queue", seen_as("AnswerQueue"))
        .property("wait_event", seen_as("AnswerEvent"))
        .def("answer(self, value)", [](Request& request, Answer value) { request.answer(std::move(value)); })
        .def("wait(self, timeout=10)",
             [](Request& request, std::optional<std::chrono::milliseconds> timeout) { return request.wait(timeout); })
        .def("result(self)", [](Request& request) { return request.result(); });
}

} // namespace brackwood::python
