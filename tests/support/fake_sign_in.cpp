#include "support/fake_sign_in.hpp"

#include "support/picture_folder.hpp"

#include "core_lib/common/data_url.hpp"

#include <QBuffer>
#include <QImage>

#include <deque>
#include <mutex>

namespace brackwood {

namespace {

constexpr const char* DEVICE_CODE = "device-code-1";
constexpr const char* SCOPE = "XboxLive.signin offline_access";

std::string token_for(const char* link, const FakePlayer& player, int generation)
{
    return fmt::format("{}.{}.{}.{}", TOKEN_MARK, link, player.id, generation);
}

std::string entry_of(const std::map<std::string, std::string>& entries, const char* name)
{
    return entries.contains(name) ? entries.at(name) : "";
}

Reply refusal(int status, const std::string& error)
{
    return json_reply({{"error", error}}, status);
}

} // namespace

std::string FakePlayer::access_token(int generation) const
{
    return token_for("game", *this, generation);
}

std::string FakePlayer::refresh_token(int generation) const
{
    return token_for("refresh", *this, generation);
}

Account FakePlayer::account() const
{
    return {.account_id = id,
            .username = name,
            .access_token = access_token(),
            .refresh_token = refresh_token(),
            .access_token_expires_at = "2099-01-01T00:00:00Z",
            .refresh_token_expires_at = "2099-01-01T00:00:00Z",
            .minecraft_uuid = id,
            .minecraft_name = name,
            .avatar = bytes_to_data_url(head_picture(QColor(0xb0, 0x7a, 0x4a))),
            .xuid = xuid};
}

std::string head_picture(const QColor& colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    image.save(&buffer, "PNG");
    return buffer.data().toStdString();
}

std::string padded_picture(std::string png, std::size_t padding)
{
    return with_chunks(std::move(png), "tEXt", "Comment" + std::string(1, '\0') + std::string(padding, 'x'));
}

void write_accounts_file(const fs::path& work_dir, const std::vector<Account>& accounts)
{
    Json document = account_document::get_account_sample();
    for (const auto& account : accounts)
        account_document::create_account(account, document);
    if (!accounts.empty())
        account_document::set_current_account_id(document, accounts.front().account_id);
    write_file(work_dir / "accounts.json", dump_json(document));
}

struct FakeSignIn::State {
    struct Session {
        FakePlayer player;
        int generation;

        std::string token(const char* link) const { return token_for(link, player, generation); }
        std::string user_hash() const { return "hash-" + player.id; }
    };

    /// Whose `link` token this is.
    std::optional<Session> session_of(const char* link, const std::string& token) const
    {
        const auto generation = parse_integer(split(token, '.').back());
        for (const auto& player : players) {
            if (const Session session{player, static_cast<int>(generation.value_or(0))}; session.token(link) == token)
                return session;
        }
        return std::nullopt;
    }

    std::optional<Session> bearer_of(const Request& request) const
    {
        const auto header = entry_of(request.headers, "authorization");
        return header.starts_with("Bearer ") ? session_of("game", header.substr(7)) : std::nullopt;
    }

    static Reply grant(const Session& session)
    {
        return json_reply({{"access_token", session.token("microsoft")}, {"refresh_token", session.token("refresh")}});
    }

    Reply device_code(const Request& request)
    {
        if (entry_of(request.fields, "client_id").empty() || entry_of(request.fields, "scope") != SCOPE)
            return refusal(400, "invalid_request");
        return json_reply(device);
    }

    Reply token(const Request& request)
    {
        const auto grant_type = entry_of(request.fields, "grant_type");
        if (grant_type == "refresh_token" && entry_of(request.fields, "scope") == SCOPE) {
            const auto session = session_of("refresh", entry_of(request.fields, "refresh_token"));
            if (!session || !is_current(*session))
                return refusal(400, "invalid_grant");
            if (rotating)
                newest_refresh[session->player.id] = session->generation + 1;
            return grant({session->player, session->generation + 1});
        }
        if (grant_type != "urn:ietf:params:oauth:grant-type:device_code" ||
            entry_of(request.fields, "device_code") != DEVICE_CODE)
            return refusal(400, "invalid_request");
        if (poll_errors.empty())
            return approved ? grant({players.front(), 0}) : refusal(400, "authorization_pending");
        const auto error = poll_errors.front();
        poll_errors.pop_front();
        return refusal(400, error);
    }

    Reply xbox_user(const Request& request)
    {
        const Json body = parse_json(request.body);
        const Json& properties = member(body, "Properties");
        const auto ticket = text_at(properties, "RpsTicket").value_or("");
        const auto session = ticket.starts_with("d=") ? session_of("microsoft", ticket.substr(2)) : std::nullopt;
        if (!session || text_at(body, "RelyingParty") != "http://auth.xboxlive.com" ||
            text_at(properties, "SiteName") != "user.auth.xboxlive.com")
            return {.status = 401};
        return xbox_token(session->token("xbox"), {{"uhs", session->user_hash()}});
    }

    /// As with the real service, only the token for Xbox Live itself comes with the player's Xbox id.
    Reply xsts(const Request& request)
    {
        const Json body = parse_json(request.body);
        const auto session =
            session_of("xbox", join(texts_of(array_at(member(body, "Properties"), "UserTokens")), ","));
        if (!session)
            return {.status = 401};
        const auto party = text_at(body, "RelyingParty");
        if (party == "rp://api.minecraftservices.com/")
            return xbox_token(session->token("xsts"), {{"uhs", session->user_hash()}});
        if (party == "http://xboxlive.com")
            return xbox_token(session->token("live"), {{"uhs", session->user_hash()}, {"xid", session->player.xuid}});
        return {.status = 400};
    }

    /// Until it has answered a refresh while rotating, the service takes any refresh token of the player.
    bool is_current(const Session& session) const
    {
        const auto newest = newest_refresh.find(session.player.id);
        return newest == newest_refresh.end() || newest->second == session.generation;
    }

    static Reply xbox_token(const std::string& token, const Json& claim)
    {
        return json_reply({{"Token", token}, {"DisplayClaims", {{"xui", Json::array({claim})}}}});
    }

    Reply game_login(const Request& request)
    {
        const auto identity = split(text_at(parse_json(request.body), "identityToken").value_or(""), ';');
        const auto session = session_of("xsts", identity.back());
        if (!session || identity.front() != "XBL3.0 x=" + session->user_hash())
            return {.status = 401};
        return json_reply({{"access_token", session->token("game")}, {"expires_in", 3600}});
    }

    Reply entitlements(const Request& request)
    {
        const Json item{{"name", "game_minecraft"}};
        return bearer_of(request) ? json_reply({{"items", Json::array({item})}}) : Reply{.status = 401};
    }

    Reply profile(const Request& request)
    {
        const auto session = bearer_of(request);
        return session ? json_reply({{"id", session->player.id}, {"name", session->player.name}})
                       : Reply{.status = 401};
    }

    std::mutex mutex;
    std::vector<FakePlayer> players;
    std::deque<std::string> poll_errors;
    bool approved = false;
    bool rotating = false;
    std::map<std::string, int> newest_refresh; ///< By player, once rotating.
    Json device{{"device_code", DEVICE_CODE},
                {"user_code", USER_CODE},
                {"verification_uri", VERIFICATION_URI},
                {"expires_in", 900},
                {"interval", 0.02},
                {"message", "To sign in, use a web browser to open the page https://www.microsoft.com/link and enter "
                            "the code WOOD-1234 to authenticate."}};
};

FakeSignIn::FakeSignIn(StandIn& server, const FakePlayer& player) : server_(server), state_(std::make_shared<State>())
{
    const std::pair<const char*, Reply (State::*)(const Request&)> routes[]{
        {"https://login.microsoftonline.com/consumers/oauth2/v2.0/devicecode", &State::device_code},
        {"https://login.microsoftonline.com/consumers/oauth2/v2.0/token", &State::token},
        {"https://user.auth.xboxlive.com/user/authenticate", &State::xbox_user},
        {"https://xsts.auth.xboxlive.com/xsts/authorize", &State::xsts},
        {"https://api.minecraftservices.com/authentication/login_with_xbox", &State::game_login},
        {"https://api.minecraftservices.com/entitlements/mcstore", &State::entitlements},
        {"https://api.minecraftservices.com/minecraft/profile", &State::profile},
    };
    for (const auto& route : routes) {
        server.route(route.first, [state = state_, answer = route.second](const Request& request) {
            const std::scoped_lock lock(state->mutex);
            return std::invoke(answer, *state, request);
        });
    }
    add_player(player);
}

void FakeSignIn::add_player(const FakePlayer& player)
{
    for (const int size : {32, 64, 256})
        server_.serve(fmt::format("https://api.mcheads.org/head/{}/{}", player.name, size),
                      head_picture(HEAD_COLOUR, size));
    const std::scoped_lock lock(state_->mutex);
    state_->players.push_back(player);
}

void FakeSignIn::approve()
{
    const std::scoped_lock lock(state_->mutex);
    state_->approved = true;
}

void FakeSignIn::answer_polls(const std::vector<std::string>& errors)
{
    const std::scoped_lock lock(state_->mutex);
    state_->poll_errors.assign(errors.begin(), errors.end());
}

void FakeSignIn::rotate_refresh_tokens()
{
    const std::scoped_lock lock(state_->mutex);
    state_->rotating = true;
}

void FakeSignIn::amend_device_code(const Json& members)
{
    const std::scoped_lock lock(state_->mutex);
    state_->device.update(members);
}

} // namespace brackwood
