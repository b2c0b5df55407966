#pragma once

#include "core_lib/common/text.hpp"

namespace brackwood {

/// Writes a new key, and a self-signed certificate for the hosts of all the services and for `*.example.org`.
void write_service_certificate(const fs::path& certificate_file, const fs::path& key_file);

} // namespace brackwood
