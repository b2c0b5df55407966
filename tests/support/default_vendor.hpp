#pragma once

#include <memory>

namespace brackwood {

class StandIn;

/// The main window loads the list of versions as it opens, and shows a box when it cannot. This serves a list with one
/// version, on a stand-in of its own if need be, unless the test already serves one.
class DefaultVendor {
public:
    DefaultVendor();
    ~DefaultVendor();

private:
    std::unique_ptr<StandIn> own_stand_in_;
};

} // namespace brackwood
