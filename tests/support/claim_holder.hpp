#pragma once

#include "core_lib/common/process.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

/// The program tests/claim_holder, which begins to make files as the launcher does, with the records of this process,
/// and stays until it is killed.
class ClaimHolder {
public:
    /// `claim_holder download URL DESTINATION`, for example.
    explicit ClaimHolder(const std::vector<std::string>& arguments);
    ~ClaimHolder();
    ClaimHolder(const ClaimHolder&) = delete;
    ClaimHolder& operator=(const ClaimHolder&) = delete;

    /// The path that it announces once it has made it.
    fs::path made() const;
    /// With SIGKILL, which leaves it no time to clean up.
    void kill() const;

private:
    std::shared_ptr<Process> process_;
};

} // namespace brackwood
