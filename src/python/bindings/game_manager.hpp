#pragma once

// Each part of the game manager is bound in a file of its own, beside the class that lets plugins patch it.

#include "manager/app.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {

std::unique_ptr<ManifestManager> make_manifest_manager(App& app);
std::unique_ptr<JavaManager> make_java_manager(App& app);
std::unique_ptr<GameFileManager> make_game_file_manager(App& app, ManifestManager& manifests, JavaManager& java);
std::unique_ptr<LaunchManager> make_launch_manager(App& app, ManifestManager& manifests, JavaManager& java,
                                                   GameFileManager& game_files);

void bind_manifest_manager(Module& module);
void bind_java_manager(Module& module);
void bind_game_file_manager(Module& module);
void bind_launch_manager(Module& module);

/// The getter of a field that holds another manager, or another part of the game manager.
template <class Owner, class Manager, class Holder>
auto neighbour(Manager& (Holder::*accessor)() const)
{
    return [accessor](const Owner& owner) -> Manager& {
        if constexpr (std::is_same_v<Holder, GameManager>)
            return (owner.app().game_manager().*accessor)();
        else
            return (owner.app().*accessor)();
    };
}

/// Binds a class with the two fields that the game manager and all its parts have.
template <class Owner>
Class bind_game_class(Module& module, const char* name)
{
    return module.type<Owner>(name)
        .field("app", &Owner::app)
        .field("widget_mgr", neighbour<Owner>(&App::widget_manager));
}

} // namespace brackwood::python
