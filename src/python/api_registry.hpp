#pragma once

#include "python/bridge/function.hpp"

#include <atomic>
#include <unordered_map>

namespace brackwood::python {

/// One overridable service. A call reaches the newest override still installed, or else the registered callable.
/// The interpreter lock guards it: no Python code runs in the middle of a change.
class PluginHook {
public:
    PluginHook(std::string name, py::handle target);

    const std::string& name() const { return name_; }
    py::object target() const;

    /// Needs no lock.
    bool is_overridden() const { return overridden_; }

    /// Answers the token of this one override.
    py::object add_override(py::handle target);
    /// Without a token, removes the newest override.
    void restore(py::handle token);

    py::object original_target() const { return to_python(original_target_); }
    /// (token, target) pairs, oldest first.
    py::list overrides() const;

private:
    struct Override {
        Shared token;
        Shared target;
    };

    std::string name_;
    Shared original_target_;
    std::vector<Override> overrides_;
    std::atomic<bool> overridden_ = false;
};

/// Values by name, in the order in which their names came: plugins read the tables and see the order of start-up.
class NamedTable {
public:
    const Shared* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    /// Adds the value, or answers the one already there and false.
    std::pair<Shared*, bool> try_emplace(const std::string& name, Shared value);

    const std::vector<std::pair<std::string, Shared>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, Shared>> entries_;
    std::unordered_map<std::string, std::size_t> positions_;
};

/// The named services. It only grows, and the interpreter lock guards it.
class ApiRegistry {
public:
    void register_api(py::handle name, py::handle callback, bool overridable = true);
    /// Puts a new hook in front of the service, in place of any that it had.
    void create_hook(py::handle name, py::handle callback);
    /// Answers the function that undoes the override.
    py::object override_api(py::handle name, py::handle callback) const;
    py::tuple list_apis() const;
    /// The service's hook, or its callable if it allows no overrides.
    py::object get_api(py::handle name) const;

    /// Copies, by name: the registered callables, and the hooks.
    py::dict apis() const;
    py::dict hooks() const;

    /// Whether a hook has been put in front of a service that had one already. Needs no lock.
    bool has_replaced_hooks() const { return replaced_hooks_; }

private:
    NamedTable apis_;
    NamedTable hooks_;
    std::atomic<bool> replaced_hooks_ = false;
};

} // namespace brackwood::python
