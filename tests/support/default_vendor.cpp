#include "support/default_vendor.hpp"

#include "core_lib/game/version_list.hpp"
#include "support/fake_vendor.hpp"

namespace brackwood {

DefaultVendor::DefaultVendor() : own_stand_in_(StandIn::current() ? nullptr : std::make_unique<StandIn>())
{
    auto& stand_in = *StandIn::current();
    if (!stand_in.has_route(MOJANG_VERSION_MANIFEST_V2))
        FakeVendor(stand_in).publish({.id = "1.21"});
}

DefaultVendor::~DefaultVendor() = default;

} // namespace brackwood
