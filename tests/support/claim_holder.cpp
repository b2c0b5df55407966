#include "support/claim_holder.hpp"

#include "core_lib/common/file_claim.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <csignal>

namespace brackwood {

ClaimsOf::ClaimsOf(const fs::path& work_dir) : folder_before_(claims_folder()), work_dir_before_(claimed_work_dir())
{
    set_claims_folder(work_dir / "temp" / "claims", work_dir);
}

ClaimsOf::~ClaimsOf()
{
    set_claims_folder(folder_before_, work_dir_before_);
}

ClaimHolder::ClaimHolder(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{(build_dir() / "claim_holder").string(), claims_folder().string(),
                                     claimed_work_dir().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    process_ = spawn_process(command, {.merge_error = true});
}

ClaimHolder::~ClaimHolder()
{
    if (!process_->poll())
        kill();
}

fs::path ClaimHolder::made() const
{
    std::string line;
    read_lines(
        *process_, Process::Stream::Output, [&](std::string read) { line = std::move(read); },
        [&] { return line.empty(); });
    EXPECT_THAT(line, testing::EndsWith("\n")) << "claim_holder ended early";
    return line.substr(0, line.size() - 1);
}

int ClaimHolder::wait() const
{
    return wait_for_exit(*process_);
}

bool ClaimHolder::ended() const
{
    return process_->poll().has_value();
}

std::string ClaimHolder::output() const
{
    std::string output;
    read_lines(*process_, Process::Stream::Output, [&](std::string line) { output += line; });
    return output;
}

void ClaimHolder::kill() const
{
    process_->kill();
    EXPECT_EQ(wait_for_exit(*process_), -SIGKILL);
}

} // namespace brackwood
