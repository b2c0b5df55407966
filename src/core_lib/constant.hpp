#pragma once

#include <string>

namespace brackwood {

inline constexpr const char* LAUNCHER_VERSION = "0.1.7-alpha-1";
inline constexpr const char* LAUNCHER_NAME = "Brackwood";
inline constexpr const char* LAUNCHER_DIR_NAME = LAUNCHER_NAME;
extern const char* const MAIN_REPO_URL;

/// The built-in Microsoft application id, which is public. The setting `custom_client_id` replaces it.
inline constexpr const char* CLIENT_ID = "e2f4a9c1-7b58-46d3-b1e0-59a8d7c6f214";
inline constexpr const char* MICROSOFT_VERIFY_ENDPOINT = "https://www.microsoft.com/link";
extern const std::string LAUNCHER_USER_AGENT;

inline constexpr const char* ACCESS_TOKEN_KEYWORD = "accessToken";
inline constexpr const char* REFRESH_TOKEN_KEYWORD = "refreshToken";
/// Stands in the accounts document for a token that the system's credential store holds.
inline constexpr const char* SYSTEM_KEYRING_KEYWORD = "SYSTEM_CREDENTIALS";

extern const char* const LAUNCHER_DESCRIPTION;
extern const char* const LAUNCHER_DESCRIPTION_MARKDOWN;
/// The keys under which a catalogue holds its translations of the two texts above.
inline constexpr const char* LAUNCHER_DESCRIPTION_KEYWORD = "$ABOUT_THIS_LAUNCHER";
inline constexpr const char* LAUNCHER_DESCRIPTION_MARKDOWN_KEYWORD = "$ABOUT_THIS_LAUNCHER_MARKDOWN";

inline constexpr const char* PLUGIN_API_VERSION = "0.0.3";

} // namespace brackwood
