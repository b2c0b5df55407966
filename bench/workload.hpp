#pragma once

#include "support/playable_game.hpp"

namespace brackwood {

/// A game version as large as 26.2, about 5,200 files and 570 MiB, with 20 ms of round trip to its servers.
class Workload : public GameServices {
public:
    static constexpr const char* VERSION = "26.2";

    Workload();

    /// Each file's address, and its path in a game directory.
    std::vector<std::pair<std::string, std::string>> files;
    double total_mib = 0;

private:
    void add_libraries(Json& document);
    void add_assets(Json& document);
    void note(const std::string& url, const std::string& path, std::size_t size);
};

} // namespace brackwood
