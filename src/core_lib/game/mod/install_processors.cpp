#include "core_lib/game/mod/install_processors.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/process.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/game/mod/install_receipt.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"

#include <ranges>

namespace brackwood::forge_like {
namespace {

/// Some processors print a line for every class of the game; the reason for a failure is at the end.
constexpr std::size_t REPORTED_OUTPUT_BYTES = 4000;

/// Processors run in the game directory, where a relative path would mean something else.
fs::path full_path(const fs::path& path)
{
    const auto full = fs::absolute(path).lexically_normal();
    return full.has_filename() ? full : full.parent_path();
}

std::optional<std::string> enclosed(const std::string& value, char opening, char closing)
{
    if (value.size() < 2 || value.front() != opening || value.back() != closing)
        return std::nullopt;
    return value.substr(1, value.size() - 2);
}

/// The two forms that data values and arguments share.
std::optional<std::string> resolve_constant(const std::string& value, const fs::path& libraries_dir)
{
    const auto coordinate = enclosed(value, '[', ']');
    if (!coordinate)
        return enclosed(value, '\'', '\'');
    try {
        return library_path(full_path(libraries_dir), *coordinate).string();
    } catch (const ValueError& error) {
        throw LoaderInstallError(error.what());
    }
}

std::string replace_variables(const std::string& value, const ProcessorVariables& variables)
{
    std::string result;
    std::size_t done = 0;
    for (auto opening = value.find('{'); opening != std::string::npos; opening = value.find('{', done)) {
        const auto closing = value.find('}', opening);
        if (closing == std::string::npos)
            throw LoaderInstallError(fmt::format("Unclosed processor variable in {}", value));
        const auto name = value.substr(opening + 1, closing - opening - 1);
        const auto variable = variables.find(name);
        if (variable == variables.end())
            throw LoaderInstallError(fmt::format("Unknown processor variable: {}", name));
        result += value.substr(done, opening - done) + variable->second;
        done = closing + 1;
    }
    return result + value.substr(done);
}

/// Passing over an element would shift the arguments after it.
std::vector<std::string> required_texts(const Json& record, std::string_view key)
{
    const auto& list = member(record, key);
    auto texts = texts_of(array_at(record, key));
    if (texts.size() != list.size())
        throw LoaderInstallError(fmt::format("\"{}\" is not a list of texts.", key));
    return texts;
}

bool runs_on_client(const Json& record)
{
    const auto& sides = member(record, "sides");
    return sides.is_null() || is_one_of("client", texts_of(sides));
}

Processor read_processor(const Json& record, const ProcessorVariables& variables, const fs::path& libraries_dir)
{
    const auto resolve = [&](const std::string& value) {
        return resolve_processor_value(value, variables, libraries_dir);
    };

    Processor processor{.name = text_at(record, "jar").value_or("")};
    processor.classpath.push_back(library_path(libraries_dir, processor.name));
    for (const auto& coordinate : required_texts(record, "classpath"))
        processor.classpath.push_back(library_path(libraries_dir, coordinate));
    for (const auto& argument : required_texts(record, "args"))
        processor.arguments.push_back(resolve(argument));
    for (const auto& [file, sha1] : object_at(record, "outputs").items()) {
        const auto path = fs::path(variables.at("ROOT")) / resolve(file);
        processor.outputs[path.lexically_normal()] = to_lower(resolve(display_text(sha1)));
    }
    return processor;
}

void require_outputs_inside(const Processor& processor, const std::vector<fs::path>& folders)
{
    for (const auto& output : processor.outputs | std::views::keys) {
        if (std::ranges::none_of(folders, [&](const fs::path& folder) { return resolves_inside(folder, output); }))
            throw LoaderInstallError(fmt::format("Output is outside the game directory: {}", output));
    }
}

std::string read_main_class(const fs::path& jar)
{
    constexpr std::string_view key = "main-class:";

    // A line that begins with a blank continues the one before it.
    auto manifest = replace_all(ZipArchive(jar).read("META-INF/MANIFEST.MF"), "\r\n", "\n");
    manifest = replace_all(replace_all(manifest, "\r", "\n"), "\n ", "");
    for (const auto& line : split(manifest, '\n')) {
        if (to_lower(line).starts_with(key))
            return trim(line.substr(key.size()));
    }
    throw LoaderInstallError(fmt::format("{} has no Main-Class.", jar.filename()));
}

std::vector<std::string> command_for(const Processor& processor, const fs::path& java_path)
{
    for (const auto& jar : processor.classpath) {
        if (!is_file(jar))
            throw LoaderInstallError(fmt::format("Missing library: {}", jar));
    }
    const auto separator = std::string(1, get_platform_info().path_list_separator());
    std::vector<std::string> command{java_path.has_parent_path() ? full_path(java_path).string() : java_path.string(),
                                     "-cp", join(processor.classpath, separator),
                                     read_main_class(processor.classpath.front())};
    command.insert(command.end(), processor.arguments.begin(), processor.arguments.end());
    return command;
}

/// What is wrong with the first declared output that is not as it should be.
std::optional<std::string> find_output_fault(const Processor& processor)
{
    for (const auto& [path, expected] : processor.outputs) {
        if (!is_file(path))
            return fmt::format("Missing output: {}", path);
        if (const auto sha1 = digest_of_file(path); sha1 != expected)
            return fmt::format("Output {} has the wrong SHA-1: expected {}, got {}.", path, expected, sha1);
    }
    return std::nullopt;
}

void run_processor(const Processor& processor, const ProcessorOptions& options)
{
    if (!processor.outputs.empty() && !find_output_fault(processor)) {
        core_logger.info("Skipping processor {}: its outputs are valid.", processor.name);
        return;
    }

    core_logger.info("Running processor {}", processor.name);
    const auto result = run_process(command_for(processor, options.java_path),
                                    {.working_dir = options.minecraft_root, .merge_error = true});
    if (result.exit_code != 0) {
        const auto skipped = result.output.size() - std::min(result.output.size(), REPORTED_OUTPUT_BYTES);
        throw LoaderInstallError(trim(
            fmt::format("It exited with code {}.\n{}", result.exit_code, repair_utf8(result.output.substr(skipped)))));
    }
    if (const auto fault = find_output_fault(processor))
        throw LoaderInstallError(*fault);
}

/// Most processors declare no outputs, so theirs are the libraries that they were pointed at and nothing else brought.
std::set<fs::path> find_generated_files(const LoaderInstallPlan& plan, const std::vector<Processor>& processors,
                                        const fs::path& libraries_dir)
{
    std::set<fs::path> files;
    for (const auto& processor : processors) {
        for (const auto& argument : processor.arguments)
            files.insert(fs::path(argument).lexically_normal());
        for (const auto& output : processor.outputs | std::views::keys)
            files.insert(output);
    }
    for (const auto& library : list_install_libraries(plan, libraries_dir)) {
        if (library.downloadable)
            files.erase(library.file.path());
    }
    for (const auto& [destination, source] : find_embedded_artifacts(plan, libraries_dir))
        files.erase(destination);

    std::erase_if(files, [&](const fs::path& path) {
        return !try_confine(libraries_dir, path.lexically_relative(libraries_dir).string()) || !is_file(path);
    });
    return files;
}

[[noreturn]] void fail_processor(const std::string& name, const std::exception& error)
{
    this_worker::throw_if_stopped();
    throw LoaderInstallError(fmt::format("Failed to run processor {}: {}", name, error.what()));
}

} // namespace

ProcessorVariables build_processor_variables(const LoaderInstallPlan& plan, const fs::path& libraries_dir,
                                             const fs::path& minecraft_jar, const fs::path& minecraft_root)
{
    ProcessorVariables variables{{"SIDE", "client"},
                                 {"MINECRAFT_JAR", full_path(minecraft_jar).string()},
                                 {"MINECRAFT_VERSION", plan.minecraft_version},
                                 {"ROOT", full_path(minecraft_root).string()},
                                 {"INSTALLER", plan.installer_path().string()},
                                 {"LIBRARY_DIR", full_path(libraries_dir).string()}};

    for (const auto& [name, sides] : object_at(plan.install_profile, "data").items()) {
        const auto value = text_at(sides, "client");
        if (!value)
            continue;
        if (auto constant = resolve_constant(*value, libraries_dir))
            variables.emplace(name, std::move(*constant));
        else
            variables.emplace(name, value->empty() ? "" : installer_member(plan.extracted_dir(), *value).string());
    }
    return variables;
}

std::string resolve_processor_value(const std::string& value, const ProcessorVariables& variables,
                                    const fs::path& libraries_dir)
{
    const auto constant = resolve_constant(value, libraries_dir);
    return constant ? *constant : replace_variables(value, variables);
}

std::vector<Processor> list_client_processors(const LoaderInstallPlan& plan, const fs::path& libraries_dir,
                                              const ProcessorOptions& options)
{
    const auto variables =
        build_processor_variables(plan, libraries_dir, options.minecraft_jar, options.minecraft_root);

    std::vector<Processor> processors;
    for (const auto& record : array_at(plan.install_profile, "processors") | std::views::filter(runs_on_client)) {
        try {
            processors.push_back(read_processor(record, variables, full_path(libraries_dir)));
            require_outputs_inside(processors.back(), {options.minecraft_root, libraries_dir, plan.workspace_dir()});
        } catch (const std::exception& error) {
            fail_processor(display_text(member(record, "jar")), error);
        }
    }
    return processors;
}

void run_processors(LoaderInstallPlan& plan, const fs::path& libraries_dir, const ProcessorOptions& options)
{
    const auto processors = list_client_processors(plan, libraries_dir, options);
    const auto report = [&](const std::string& name, std::size_t done) {
        if (options.progress_callback)
            options.progress_callback(name, 100.0 * static_cast<double>(done) / static_cast<double>(processors.size()));
    };

    for (std::size_t index = 0; index < processors.size(); ++index) {
        const auto& processor = processors[index];
        report(processor.name, index);
        try {
            run_processor(processor, options);
        } catch (const std::exception& error) {
            fail_processor(processor.name, error);
        }
        report(processor.name, index + 1);
    }

    const auto libraries = full_path(libraries_dir);
    plan.version_manifest["forgeInstall"] =
        make_install_receipt(plan.loader_name, find_generated_files(plan, processors, libraries), libraries);
}

} // namespace brackwood::forge_like
