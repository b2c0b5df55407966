#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace brackwood {

template <typename Signature>
class Hook;

/// An operation that plugins may override. A call, from any thread, reaches the newest override still installed, or
/// else the original. Overrides are undone in any order.
template <typename Result, typename... Args>
class Hook<Result(Args...)> {
public:
    using Target = std::function<Result(Args...)>;

    explicit Hook(Target original) : original_(std::move(original)) {}

    Result operator()(Args... args) const
    {
        const auto newest = overrides_->newest();
        return (newest ? *newest : original_)(std::forward<Args>(args)...);
    }

    const Target& original() const { return original_; }

    /// Answers the function that undoes this override, which may be called at any time and more than once.
    std::function<void()> set_target(Target target)
    {
        const auto installed = std::make_shared<const Target>(std::move(target));
        const std::scoped_lock lock(overrides_->mutex);
        overrides_->targets.push_back(installed);
        return [overrides = overrides_, token = std::weak_ptr(installed)] {
            // Held past the lock: releasing a plugin's function runs the plugin's code.
            const auto removed = token.lock();
            const std::scoped_lock lock(overrides->mutex);
            std::erase(overrides->targets, removed);
        };
    }

private:
    struct Overrides {
        std::shared_ptr<const Target> newest()
        {
            const std::scoped_lock lock(mutex);
            return targets.empty() ? nullptr : targets.back();
        }

        std::mutex mutex;
        std::vector<std::shared_ptr<const Target>> targets;
    };

    Target original_;
    std::shared_ptr<Overrides> overrides_ = std::make_shared<Overrides>();
};

} // namespace brackwood
