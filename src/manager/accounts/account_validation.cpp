#include "manager/accounts/account_validation.hpp"

#include "core_lib/common/text.hpp"

namespace brackwood {

namespace {

/// Collects a message for each rule that fails. An absent value passes.
class Rules {
public:
    using Text = std::optional<std::string>;

    Rules& filled(const char* field, const char* label, const Text& value)
    {
        return rule(field, is_blank(value), fmt::format("{} cannot be empty.", label));
    }

    Rules& text(const char* field, const char* label, const Text& value)
    {
        return rule(field, value && !is_valid_utf8(*value), fmt::format("{} must be a string.", label));
    }

    Rules& texts(const auto& request)
    {
        return filled("username", "Username", request.username)
            .filled("access_token", "Access Token", request.access_token)
            .filled("refresh_token", "Refresh Token", request.refresh_token)
            .filled("account_type", "Account Type", request.account_type)
            .text("minecraft_uuid", "Minecraft Uuid", request.minecraft_uuid)
            .text("minecraft_name", "Minecraft Name", request.minecraft_name)
            .text("avatar", "Avatar", request.avatar);
    }

    Rules& expiries(const auto& request)
    {
        return rule("access_token_expires_at", is_blank(request.access_token_expires_at),
                    "Access Token Expires At must be a non-empty string or datetime.")
            .rule("refresh_token_expires_at", is_blank(request.refresh_token_expires_at),
                  "Refresh Token Expires At must be a non-empty string or datetime.");
    }

    Rules& properties(const Json* value)
    {
        return rule("user_properties", value && !value->is_array(), "User properties must be a list.");
    }

    ValidationResult result;

private:
    static bool is_blank(const Text& value) { return value && trim(*value).empty(); }

    Rules& rule(const char* field, bool fails, std::string message)
    {
        if (fails)
            result.errors.emplace_back(field, std::move(message));
        return *this;
    }
};

} // namespace

ValidationResult validate_request(const CreateAccountRequest& request)
{
    return Rules()
        .filled("account_id", "Account Id", request.account_id)
        .texts(request)
        .properties(&request.user_properties)
        .expiries(request)
        .result;
}

ValidationResult validate_request(const UpdateAccountRequest& request)
{
    const Json* properties = request.user_properties ? &*request.user_properties : nullptr;
    return Rules().texts(request).expiries(request).properties(properties).result;
}

} // namespace brackwood
