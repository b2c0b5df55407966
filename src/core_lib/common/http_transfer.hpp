#pragma once

#include "core_lib/common/http.hpp"

namespace brackwood {

struct HttpRequest {
    std::string url;
    HttpOptions options;
    std::optional<std::string> post_body;
};

/// One exchange through libcurl, whatever its status: what the functions of http.hpp are made of.
void perform_transfer(const HttpRequest& request, const BodyReceiver& receiver);

} // namespace brackwood
