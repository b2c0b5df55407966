#pragma once

#include "support/stand_in.hpp"

namespace brackwood {

/// The three generations of version documents.
enum class Era {
    Legacy, ///< `minecraftArguments`, a `natives` map, no `javaVersion`, assets copied under "virtual".
    Middle, ///< `arguments`, and a library listed once plain and once with `natives`.
    Modern  ///< Natives as libraries of their own, unpacked into "java" under the natives folder; `default-user-jvm`.
};

struct VersionRecipe {
    std::string id;
    Era era = Era::Modern;
    std::string type = "release";
    std::optional<std::string> client_jar; ///< Its bytes. With `read_file(test_jar(...))` a real program is the game.
    std::string main_class = "net.minecraft.client.main.Main";
    std::optional<Json> java_version;         ///< By default none for Legacy, 8 for Middle and 17 for Modern.
    std::function<void(Json& document)> edit; ///< The last word on the document.
};

/// A file that the stand-in serves.
struct PublishedFile {
    std::string url;
    std::string path; ///< Relative to the game directory.
    std::string content;
};

struct PublishedVersion {
    Json document;
    PublishedFile manifest; ///< The document itself.
    PublishedFile client;
    PublishedFile asset_index;
    std::vector<PublishedFile> libraries;  ///< The class path on Linux, each once.
    std::vector<PublishedFile> natives;    ///< The native jars for Linux.
    std::vector<PublishedFile> assets;     ///< The objects, each once: two asset names share the first.
    std::vector<std::string> native_files; ///< What the natives unpack to, relative to the natives folder.
};

/// A root manifest of versions with ids of a thousand letters, whose compact text takes at most `bytes` and less than
/// one version fewer.
Json root_manifest_of_size(std::size_t bytes);

/// The game's vendor on the stand-in: the root manifest, and small versions with all their files. Every jar is a real
/// ZIP archive that Java accepts on its class path.
class FakeVendor {
public:
    /// Serves a root manifest without versions.
    explicit FakeVendor(StandIn& stand_in);

    /// Lists the version first, as the latest of its type. It replaces an earlier one of its id.
    PublishedVersion publish(const VersionRecipe& recipe);

    /// Serves a jar on the library host, and answers its `path`, `url`, `sha1` and `size`.
    Json publish_artifact(std::string_view coordinate, const std::string& content);

    const Json& root_manifest() const { return root_manifest_; }

private:
    void list(const VersionRecipe& recipe, const PublishedFile& manifest);

    StandIn& stand_in_;
    Json root_manifest_;
};

} // namespace brackwood
