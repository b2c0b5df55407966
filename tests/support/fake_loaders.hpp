#pragma once

#include "support/stand_in.hpp"

namespace brackwood {

/// A build of Fabric or Quilt.
struct LoaderBuildRecipe {
    std::string loader = "fabric";
    std::string game_version;
    std::string build;
    bool stable = false;
    std::function<void(Json& document)> edit;
};

enum class InstallerForm {
    Legacy,   ///< `install` and `versionInfo`, with `minecraftArguments` and no processors.
    Embedded, ///< The loader's library is in the jar's maven tree.
    Generated ///< A processor makes the loader's library.
};

/// Names the cases of a test for each form.
void PrintTo(InstallerForm form, std::ostream* stream); // NOLINT(readability-identifier-naming)

/// What goes into an installer's jar.
struct InstallerParts {
    Json profile;
    Json version; ///< Becomes `versionInfo` of the profile, or version.json.
    std::map<std::string, std::string> members;
};

/// A build of Forge or NeoForge. A modern one has two processors for the client: "extra", which declares no outputs,
/// and "patch", which does. Each run adds its name to processor-runs.txt in the game directory.
struct InstallerRecipe {
    std::string loader = "forge";
    std::string game_version;
    std::string build; ///< As the repository lists it: "1.20.1-47.4.0", "21.1.248".
    InstallerForm form = InstallerForm::Generated;
    bool processor_fails = false; ///< "patch" prints "The patch does not apply" and exits with 1.
    std::function<void(InstallerParts& parts)> edit;
};

struct PublishedInstaller {
    std::string url;
    std::string version_id;
    std::string loader_library; ///< The one that only the installer supplies, relative to the libraries folder.
};

/// The four loaders' services on the stand-in. Each version's main class is `FakeGame`, so it runs on a game version
/// whose client is that jar, and passes the game "--loader" and the loader's name.
class FakeLoaders {
public:
    /// Forge and NeoForge begin with one build each for a game version that no test uses.
    explicit FakeLoaders(StandIn& stand_in);

    /// Lists the build after the earlier ones, and answers its version document.
    Json publish_build(const LoaderBuildRecipe& recipe);

    /// Lists the build after the earlier ones, and serves its installer, that one's SHA-1 and its libraries.
    PublishedInstaller publish_installer(const InstallerRecipe& recipe);

    /// Adds an id to the metadata of "forge" or "neoforge", without an installer.
    void list_id(const std::string& loader, const std::string& id);

private:
    Json serve_library(const std::string& repository, const std::string& coordinate, const std::string& content);
    InstallerParts legacy_parts(const InstallerRecipe& recipe, const std::string& coordinate);
    InstallerParts modern_parts(const InstallerRecipe& recipe, const std::string& coordinate);

    StandIn& stand_in_;
    std::map<std::string, Json> lists_; ///< By address.
};

} // namespace brackwood
