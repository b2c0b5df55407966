#include "support/claim_holder.hpp"

#include "core_lib/common/file_claim.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <csignal>

namespace brackwood {

ClaimHolder::ClaimHolder(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{(build_dir() / "claim_holder").string(), claims_folder().string()};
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

void ClaimHolder::kill() const
{
    process_->kill();
    EXPECT_EQ(wait_for_exit(*process_), -SIGKILL);
}

} // namespace brackwood
