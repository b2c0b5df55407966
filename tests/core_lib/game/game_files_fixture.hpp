#pragma once

#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "support/expect.hpp"
#include "support/fake_vendor.hpp"

namespace brackwood {

/// An empty game directory, and a vendor to fill it from.
class GameFiles : public testing::Test {
protected:
    void publish(Era era) { version = vendor.publish({.id = "v", .era = era}); }

    bool has_libraries() const
    {
        return check_full_libraries_exists(version.document, libraries, natives, {}, platform);
    }

    void fetch_libraries(const FullDownloadOptions& options = {}) const
    {
        download_full_libraries(version.document, libraries, natives, options, platform);
    }

    bool has_assets(bool no_hash_check = false) const
    {
        return check_assets_exist(version.document, assets, game, no_hash_check);
    }

    std::vector<FileObject> fetch_assets(const AssetDownloadOptions& options = {}) const
    {
        return download_assets(version.document, assets, game, options);
    }

    /// The addresses asked for since the last call.
    std::vector<std::string> take_requests()
    {
        std::vector<std::string> urls;
        for (const auto& request : stand_in.requests())
            urls.push_back(request.url);
        stand_in.forget_requests();
        return urls;
    }

    void refuse(const PublishedFile& file)
    {
        // The refusal stays in force until the server is mended.
        stand_in.disturb(file.url, [](Reply& reply) { reply.status = 503; });
    }

    void flip_a_byte(const PublishedFile& file) const
    {
        auto content = file.content;
        // The size stays the same, so only a digest can reveal the change. The content must not be
        // empty.
        content[content.size() / 2] ^= 1;
        write_file(game / file.path, content);
    }

    void cut_short(const PublishedFile& file) const
    {
        write_file(game / file.path, file.content.substr(0, file.content.size() / 2));
    }

    // A fixed platform keeps the results independent of the machine that runs the tests.
    const PlatformInfo platform{"linux", "x86_64", "6.1.0-18-amd64"};
    TempDir dir;
    // Later members are built from earlier ones, so the declaration order matters. The "v" in the
    // natives path is the id used by publish.
    const fs::path game = dir / "game";
    const fs::path libraries = game / "libraries";
    const fs::path natives = game / "versions/v/natives";
    const fs::path assets = game / "assets";
    StandIn stand_in;
    FakeVendor vendor{stand_in};
    PublishedVersion version;
};

} // namespace brackwood
