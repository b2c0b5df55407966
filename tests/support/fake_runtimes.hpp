#pragma once

#include "support/stand_in.hpp"

namespace brackwood {

/// A major version that no machine has, so that a launch has to come by it.
inline constexpr int ABSENT_JAVA_MAJOR = 77;

/// The machine's own Java, with its links resolved.
fs::path real_java();
int real_java_major();

/// Writes an executable that claims to be Java `version`, and hands anything but "-version" to the real one, with the
/// property `fake.java` set to that version. Answers `path`.
fs::path write_fake_java(const fs::path& path, const std::string& version);

/// The vendor's runtime index on the stand-in.
class FakeRuntimes {
public:
    /// Serves an index without components.
    explicit FakeRuntimes(StandIn& stand_in);

    /// Adds a component for this platform, and answers the "javaVersion" of a game that needs it. It holds "bin/java"
    /// (see `write_fake_java`), the files "legal/java.base/LICENSE" and "lib/modules", the empty file "lib/empty", the
    /// empty folder "conf" and the link "legal/java.xml/LICENSE". `edit` has the last word on that list.
    Json publish(const std::string& component, const std::string& version,
                 const std::function<void(Json& files)>& edit = {});

    /// Serves a file, and answers its entry for that list.
    Json publish_file(const std::string& component, const std::string& name, const std::string& content);

    static std::string manifest_url(const std::string& component);
    static std::string file_url(const std::string& component, const std::string& name = {});

    const Json& index() const { return index_; }

private:
    StandIn& stand_in_;
    Json index_ = Json::object();
};

} // namespace brackwood
