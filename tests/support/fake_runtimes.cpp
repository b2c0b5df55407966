#include "support/fake_runtimes.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/runtime/java.hpp"
#include "core_lib/runtime/mojang.hpp"

#include <QStandardPaths>

namespace brackwood {

namespace {

std::string java_script(const std::string& version)
{
    return fmt::format(R"(#!/bin/sh
if [ "$1" = -version ]; then
    echo 'openjdk version "{0}"' >&2
    exit
fi
exec '{1}' -Dfake.java={0} "$@"
)",
                       version, real_java());
}

} // namespace

fs::path real_java()
{
    static const auto java = fs::canonical(to_path(QStandardPaths::findExecutable("java")));
    return java;
}

int real_java_major()
{
    static const int major = get_java_version(real_java()).major;
    return major;
}

fs::path write_fake_java(const fs::path& path, const std::string& version)
{
    fs::permissions(write_file(path, java_script(version)), fs::perms::owner_all);
    return path;
}

FakeRuntimes::FakeRuntimes(StandIn& stand_in) : stand_in_(stand_in)
{
    stand_in_.serve_json(MOJANG_RUNTIME_MANIFEST, index_);
}

Json FakeRuntimes::publish(const std::string& component, const std::string& version,
                           const std::function<void(Json& files)>& edit)
{
    Json files{{"bin", {{"type", "directory"}}},
               {"bin/java", publish_file(component, "bin/java", java_script(version))},
               {"conf", {{"type", "directory"}}},
               {"legal/java.base/LICENSE", publish_file(component, "legal/java.base/LICENSE", "Terms of use")},
               {"legal/java.xml/LICENSE", {{"type", "link"}, {"target", "../java.base/LICENSE"}}},
               {"lib/empty", publish_file(component, "lib/empty", "")},
               {"lib/modules", publish_file(component, "lib/modules", "The modules of Java " + version)}};
    files["bin/java"]["executable"] = true;
    if (edit)
        edit(files);

    const auto manifest = dump_json({{"files", files}});
    stand_in_.serve(manifest_url(component), manifest);
    const Json entry{{"manifest", {{"sha1", digest_of(manifest)}, {"url", manifest_url(component)}}},
                     {"version", {{"name", version}, {"released", "2024-01-16T12:00:00+00:00"}}}};
    index_[get_current_platform_runtime_key().value()][component] = Json::array({entry});
    stand_in_.serve_json(MOJANG_RUNTIME_MANIFEST, index_);
    return {{"component", component}, {"majorVersion", java_major_version(version).value_or(0)}};
}

Json FakeRuntimes::publish_file(const std::string& component, const std::string& name, const std::string& content)
{
    const auto url = file_url(component, name);
    stand_in_.serve(url, content);
    const Json raw{{"sha1", digest_of(content)}, {"size", content.size()}, {"url", url}};
    return {{"type", "file"}, {"executable", false}, {"downloads", {{"raw", raw}}}};
}

std::string FakeRuntimes::manifest_url(const std::string& component)
{
    return fmt::format("https://piston-meta.mojang.com/v1/packages/{}/manifest.json", component);
}

std::string FakeRuntimes::file_url(const std::string& component, const std::string& name)
{
    return fmt::format("https://files.example.org/runtimes/{}/{}", component, name);
}

} // namespace brackwood
