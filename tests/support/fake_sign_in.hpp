#pragma once

#include "core_lib/game/account.hpp"
#include "support/stand_in.hpp"

#include <QColor>

#include <memory>

namespace brackwood {

class App;

/// Every token of a fake player begins with this, so one search finds any that leaked.
inline constexpr const char* TOKEN_MARK = "s3cret";

struct FakePlayer {
    std::string name = "Rowan";
    std::string id = "0f3c9a52d1e84b6fa7c2905b1d6e4a38";
    std::string xuid = "2535400000000001";

    // The sign-in gives generation 0, and each refresh the next.
    std::string access_token(int generation = 0) const;
    std::string refresh_token(int generation = 0) const;

    /// With plain tokens that are good for years, and a saved head: it causes no request.
    Account account() const;
};

/// A PNG of one colour.
std::string head_picture(const QColor& colour, int size = 32);

/// The PNG with a text chunk of `padding` bytes after its header, as valid as the picture was.
std::string padded_picture(std::string png, std::size_t padding);

/// Stores the player as the current account. The tokens go to the file, unless a `Keyring` is in use.
FakePlayer sign_in(App& app, const FakePlayer& player = {});

/// For a launcher that has not started yet: an accounts file of which the first account is current. Its tokens are
/// plain, so the launcher needs either a `Keyring` to move them to or `credentials_save_method = "file"`.
void write_accounts_file(const fs::path& work_dir, const std::vector<Account>& accounts = {FakePlayer().account()});

/// Microsoft, Xbox Live, the Minecraft services and the head service. Each link refuses a request that the real one
/// would, so a sign-in succeeds only when every token was handed on correctly.
class FakeSignIn {
public:
    static constexpr const char* USER_CODE = "WOOD-1234";
    static constexpr const char* VERIFICATION_URI = "https://www.microsoft.com/link?otc=WOOD";
    static constexpr QRgb HEAD_COLOUR = 0xff3c8c5a;

    /// `player` is who approves the device code.
    explicit FakeSignIn(StandIn& server, const FakePlayer& player = {});

    /// Someone else whose tokens and head the services know.
    void add_player(const FakePlayer& player);

    /// Until then, every poll is answered "authorization_pending".
    void approve();
    /// The `error` of each of the next polls.
    void answer_polls(const std::vector<std::string>& errors);
    /// Replaces members of the answer with the device code.
    void amend_device_code(const Json& members);
    /// From now on, as a service that rotates them: a refresh token is good for one refresh, after which only the one
    /// that it answered is taken.
    void rotate_refresh_tokens();

private:
    struct State;

    StandIn& server_;
    std::shared_ptr<State> state_;
};

} // namespace brackwood
