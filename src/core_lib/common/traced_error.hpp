#pragma once

#include <string>

namespace brackwood {

/// The second base of an error that comes from a plugin's code. `error_report` gives its traceback.
class TracedError {
public:
    virtual const std::string& traceback() const = 0;

protected:
    ~TracedError() = default;
};

} // namespace brackwood
