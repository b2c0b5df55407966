#pragma once

#include "python/bridge/module.hpp"

namespace brackwood::python {

/// Binds a class derived from `SignalTransferItem`, with the operations that they all have.
template <class Request>
Class bind_request(Module& module, const char* name)
{
    using Answer = typename decltype(std::declval<Request>().result())::value_type;
    return module.type<Request>(name)
        .def("answer(self, value)", [](Request& request, Answer value) { request.answer(std::move(value)); })
        .def("wait(self, timeout=10)",
             [](Request& request, std::optional<std::chrono::milliseconds> timeout) { return request.wait(timeout); })
        .def("result(self)", [](Request& request) { return request.result(); });
}

} // namespace brackwood::python
