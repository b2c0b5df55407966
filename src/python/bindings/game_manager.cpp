/*
 * Builds the game manager from four separately made parts and exposes it to Python with those
 * parts as fields. The parts are made in dependency order, because the later factories take
 * references to the earlier ones.
 */
#include "python/bindings/game_manager.hpp"

#include "manager/accounts/account_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "python/managers.hpp"
#include "python/services.hpp"

namespace brackwood::python {

std::shared_ptr<GameManager> make_game_manager(App& app)
{
    GameManager::Parts parts;
    parts.manifest = make_manifest_manager(app);
    parts.java = make_java_manager(app);
    parts.game_file = make_game_file_manager(app, *parts.manifest, *parts.java);
    parts.launch = make_launch_manager(app, *parts.manifest, *parts.java, *parts.game_file);
    // The references already given to the later parts stay good after this move: moving the smart
    // pointers hands over ownership and leaves the managers themselves where they are in memory.
    return std::make_shared<GameManager>(std::move(parts));
}

BRACKWOOD_MODULE("manager.game")
{
    bind_manifest_manager(module);
    bind_java_manager(module);
    bind_game_file_manager(module);
    bind_launch_manager(module);

    bind_game_class<GameManager>(module, "GameManager")
        .field("account_manager", neighbour<GameManager>(&App::account_manager))
        .field("profile_mgr", neighbour<GameManager>(&App::profile_manager))
        .field("manifest", &GameManager::manifest)
        .field("java", &GameManager::java)
        .field("game_file", &GameManager::game_file)
        .field("launch", &GameManager::launch)
        .def("register_plugin_apis(self, plugin_manager)", plugin_apis_of("game_manager"));
}

} // namespace brackwood::python
