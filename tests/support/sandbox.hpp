#pragma once

#include "core_lib/common/files.hpp"

namespace brackwood {

/// A fresh folder that goes, with all in it, when this does.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

/// Sets or removes an environment variable for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

/// Creates the folders on the way, and answers `path`.
fs::path write_file(const fs::path& path, std::string_view content);

/// Every file under a folder, relative to it and sorted.
std::vector<std::string> files_under(const fs::path& folder);

/// The bytes of a ZIP archive of (name, content) members. A name that ends with "/" is a folder.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& members);

/// Holds the built program, its `resources` and the tests.
fs::path build_dir();
fs::path source_dir();

/// The jar built from tests/java/<main_class>.java.
fs::path test_jar(std::string_view main_class);

/// The folder that BRACKWOOD_CORPUS names, if any.
std::optional<fs::path> corpus_dir();

} // namespace brackwood
