#pragma once

#include "core_lib/common/download.hpp"
#include "manager/game/java_registry.hpp"

#include <QString>

#include <mutex>

namespace brackwood {

class App;

/// A component of the vendor's runtime index for this platform.
struct InstallableJavaRuntime {
    std::string component;
    std::optional<int> major_version;
    std::optional<std::string> raw_version;
    std::optional<std::string> released;

    bool operator==(const InstallableJavaRuntime&) const = default;
};

struct RuntimeSearch {
    std::vector<JavaRuntime> runtimes;
    std::vector<fs::path> errors; ///< The executables that gave no version.
};

struct RuntimeOrigin {
    std::string source = runtime_source::CUSTOM;
    std::optional<std::string> component;
    std::optional<std::string> runtime_id; ///< By default a new one.
};

struct RuntimeQuery {
    std::optional<Json> manifest; ///< A version document, whose requirement counts unless the next is given.
    std::optional<int> major_version;
    std::optional<std::string> preferred_runtime_id;
};

struct RuntimeCallbacks {
    ProgressCallback progress_callback;
    RedownloadCallback redownload_callback;
};

/// What a version document asks of its Java.
struct JavaRequirement {
    std::optional<int> major_version;
    std::string component; ///< Empty when it names none.

    static JavaRequirement of(const Json& manifest);

    /// For messages.
    std::string major_text() const;
};

/// Knows the machine's Java runtimes, chooses one for a version and installs the vendor's. Any thread may call it;
/// whatever searches, inspects or installs runs other programs and blocks.
class JavaManager {
public:
    explicit JavaManager(App& app);
    virtual ~JavaManager() = default;

    App& app() const { return app_; }
    const fs::path& jvm_settings_path() const { return registry_.path(); }
    fs::path launcher_runtime_dir() const;
    JavaRegistry& registry() { return registry_; }

    /// In the registry's order, each with `valid` tested anew.
    virtual std::vector<JavaRuntime> list_runtimes(bool refresh = false);

    /// Those of `runtimes` whose executable has gone.
    virtual std::vector<JavaRuntime> check_runtimes(const std::vector<JavaRuntime>& runtimes) const;

    /// The stored form of the valid runtimes. Searches the machine when none is known.
    virtual std::vector<Json> get_or_cache_jvm_settings();

    /// A file that could not be read is first set aside, once the player has been told of it.
    virtual void save_runtimes();

    /// Asks an executable for its version, and registers nothing. Throws `JavaRuntimeException`.
    virtual JavaRuntime inspect_runtime(const fs::path& executable, const RuntimeOrigin& origin = {}) const;

    /// Searches the machine, and registers nothing.
    virtual RuntimeSearch discover_runtimes(const std::vector<std::string>& extra_install_patterns = {});

    /// Replaces the system's runtimes with those found now, and answers the whole registry.
    virtual RuntimeSearch refresh_runtimes(const std::vector<std::string>& extra_install_patterns = {});

    /// An executable that is registered already keeps its id, source and place. Throws `JavaRuntimeException`, and
    /// the file system's error when the list cannot be saved, which leaves the runtime registered until the launcher
    /// ends.
    virtual JavaRuntime register_runtime(const fs::path& executable);
    virtual bool unregister_runtime(const std::string& runtime_id);

    /// The best runtime of the required major version. Searches the machine when none fits or one has gone.
    virtual std::optional<JavaRuntime> resolve_runtime(const RuntimeQuery& query);
    virtual std::optional<std::string> get_support_runtime_jvm_executable(int major_version, bool no_error = false);

    /// Fetched anew each time; the newest first.
    virtual std::vector<InstallableJavaRuntime> list_installable_runtimes();
    virtual std::vector<std::string> list_installable_components();

    /// Installs or repairs a component, and registers it. Installations take turns.
    virtual JavaRuntime install_runtime(const std::string& component, const RuntimeCallbacks& callbacks = {});

    /// A runtime for a version document. Throws `JavaRuntimeException` when none can be had.
    virtual JavaRuntime ensure_runtime(const Json& manifest, bool auto_install = false,
                                       const RuntimeCallbacks& callbacks = {});

private:
    /// Tells the player, once, of a file that could not be read.
    struct UnreadableFileNotice {
        std::once_flag given;
        QString text;

        void give(const App& app);
    };

    void report_missing(const std::vector<JavaRuntime>& runtimes);
    /// Saves after a change that the launcher made itself: the list in memory is what a launch needs, so a list that
    /// cannot be written, as behind a link that leads nowhere, costs a warning and not the launch.
    void record_runtimes();

    App& app_;
    JavaRegistry registry_;
    /// Shared with the report that waits for the window.
    std::shared_ptr<UnreadableFileNotice> unreadable_file_notice_;
    std::mutex install_lock_;
};

} // namespace brackwood
