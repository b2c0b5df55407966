// Another program that saves the same profiles and accounts as a test: `document_saver FOLDER LABEL TIMES` renames the
// first profile and the first account of FOLDER to LABEL1, LABEL2 and so on, and saves both documents each time.

#include "core_lib/common/file_claim.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/game/profile_file.hpp"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace brackwood;
    if (argc != 4) {
        std::fputs("usage: document_saver FOLDER LABEL TIMES\n", stderr);
        return 2;
    }
    const fs::path folder = argv[1];
    const std::string label = argv[2];
    const int times = std::stoi(argv[3]);
    set_claims_folder(folder / "temp" / "claims", folder);

    const auto profiles_file = folder / "launcher_profiles.json";
    const auto accounts_file = folder / "accounts.json";
    auto profiles = profile_document::read_profile_file(profiles_file);
    auto accounts = account_document::read_account_file(accounts_file);
    const auto account_id = account_document::list_accounts(accounts).begin().key();
    for (int rename = 1; rename <= times; ++rename) {
        const auto name = label + std::to_string(rename);
        profiles["profiles"].begin().value()["name"] = name;
        profile_document::create_or_save_profile_file(profiles, profiles_file);
        account_document::get_account(accounts, account_id)["username"] = name;
        account_document::create_or_save_account_file(accounts, accounts_file);
    }
    return 0;
}
