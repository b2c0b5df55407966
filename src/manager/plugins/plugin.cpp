#include "manager/plugins/plugin.hpp"

#include <utility>

namespace brackwood {
namespace {

std::string join_sorted(std::vector<Specifier> clauses, std::string_view separator,
                        const std::function<std::string(const Specifier&)>& describe)
{
    std::ranges::sort(clauses, {}, &Specifier::text);
    std::vector<std::string> texts;
    std::ranges::transform(clauses, std::back_inserter(texts), describe);
    return join(texts, separator);
}

std::string in_words(const Specifier& clause)
{
    const auto* words = std::ranges::find_if(OPERATORS, [&](const auto& row) { return row.first == clause.op; });
    return fmt::format("{} {}", words == OPERATORS.end() ? clause.op : words->second, clause.version);
}

} // namespace

std::string SpecifierSet::text() const
{
    return join_sorted(clauses, ",", &Specifier::text);
}

std::string describe_specifier(const SpecifierSet& spec)
{
    return spec.clauses.empty() ? "No version limit" : join_sorted(spec.clauses, ", and ", in_words);
}

std::string Plugin::get_entrypoint_name() const
{
    return split(entrypoint, ':').back();
}

void Plugin::add_cleanup(Cleanup cleanup)
{
    const std::scoped_lock lock(mutex_);
    cleanups_.push_back(std::move(cleanup));
}

bool Plugin::has_cleanups() const
{
    const std::scoped_lock lock(mutex_);
    return !cleanups_.empty();
}

std::vector<Plugin::Cleanup> Plugin::cleanups() const
{
    const std::scoped_lock lock(mutex_);
    return cleanups_;
}

std::vector<Plugin::Cleanup> Plugin::take_cleanups()
{
    const std::scoped_lock lock(mutex_);
    return std::exchange(cleanups_, {});
}

void Plugin::keep_cleanup(Cleanup cleanup)
{
    const std::scoped_lock lock(mutex_);
    cleanups_.insert(cleanups_.begin(), std::move(cleanup));
}

} // namespace brackwood
