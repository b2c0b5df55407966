#pragma once

#include "core_lib/common/process.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

/// Keeps the records of `work_dir` in its own `temp/claims` while it lives, as the launcher does, so that the records
/// of a test go with its folder. The records kept before are kept again after.
class ClaimsOf {
public:
    explicit ClaimsOf(const fs::path& work_dir);
    ~ClaimsOf();
    ClaimsOf(const ClaimsOf&) = delete;
    ClaimsOf& operator=(const ClaimsOf&) = delete;

private:
    fs::path folder_before_;
    fs::path work_dir_before_;
};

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
    /// Its exit status, once it has ended by itself.
    int wait() const;
    bool ended() const;
    /// All that it wrote, once it has ended.
    std::string output() const;

private:
    std::shared_ptr<Process> process_;
};

} // namespace brackwood
