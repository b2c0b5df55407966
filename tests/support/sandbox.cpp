/*
 * Gives tests temporary folders and environment variables that are undone at the end of their
 * scope, and helpers that write and list files, build ZIP archives and find the folders of the
 * build. The build's paths all start from the running executable, so they do not depend on the
 * current directory.
 */
#include "support/sandbox.hpp"

#include "core_lib/platform/platform.hpp"

#include <zip.h>

namespace brackwood {

namespace {

void set_variable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

// The temporary folder is resolved first, so paths below it still compare equal after other code
// has resolved links.
TempDir::TempDir() : path_(fs::canonical(fs::temp_directory_path()) / ("brackwood-" + generate_random_suffix()))
{
    fs::create_directory(path_);
    fs::permissions(path_, fs::perms::owner_all);
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// The old value is looked up through name_, which is declared first, because `name` has been moved
// from. Scopes on the same variable must end in reverse order to restore it.
ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(environment_variable(name_))
{
    set_variable(name_, value);
}

ScopedVariable::~ScopedVariable()
{
    set_variable(name_, previous_);
}

fs::path write_file(const fs::path& path, std::string_view content)
{
    fs::create_directories(path.parent_path());
    OutputFile file(path);
    file.write(content);
    file.close();
    return path;
}

std::vector<std::string> files_under(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code missing;
    // A folder that cannot be opened gives an end iterator, and so an empty list.
    for (const auto& entry : fs::recursive_directory_iterator(folder, missing)) {
        if (!entry.is_directory())
            names.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::ranges::sort(names);
    return names;
}

// An empty list gives just the 22-byte end record, 4 bytes of signature and 18 zeros.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& members)
{
    // libzip writes no file for an archive without members.
    if (members.empty())
        return "PK\5\6" + std::string(18, '\0');

    const TempDir folder;
    zip_t* archive = zip_open((folder / "made.zip").c_str(), ZIP_CREATE, nullptr);
    for (const auto& [name, content] : members) {
        // libzip neither copies nor frees the content, so `members` must outlive zip_close, which
        // reads it and writes the file.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // The same members give the same bytes, and so the same digest.
        zip_file_set_mtime(archive, index, 1'000'000'000, 0);
    }
    zip_close(archive);
    return read_file(folder / "made.zip");
}

fs::path build_dir()
{
    return executable_path().parent_path();
}

fs::path source_dir()
{
    // canonical follows links, so where `resources` is a link into the source tree, its parent
    // there is the answer.
    return fs::canonical(build_dir() / "resources").parent_path();
}

fs::path test_jar(std::string_view main_class)
{
    return build_dir() / "jars" / fmt::format("{}.jar", main_class);
}

std::optional<fs::path> corpus_dir()
{
    // A variable set to an empty text counts as not set.
    const auto folder = environment_variable("BRACKWOOD_CORPUS").value_or("");
    return folder.empty() ? std::nullopt : std::optional<fs::path>(folder);
}

} // namespace brackwood
