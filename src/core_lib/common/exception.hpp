/*
 * Defines the errors that the launcher throws and the helpers that inspect them once caught.
 * Launcher errors carry one text for the log and one for the player; each class hands its default
 * text up through protected constructors to the root, which settles both. The remaining errors
 * derive from standard classes instead, so a handler for the root does not catch them. The helpers
 * work on a caught reference or on an `exception_ptr`, and some of them follow the causes that
 * `std::throw_with_nested` attaches.
 */
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace brackwood {

/// The root of the launcher's own errors: `what()` goes to the log, `user_message()` to the player.
class LauncherException : public std::runtime_error {
public:
    // Not virtual: a derived class hides it with a constant of its own, and must pass that
    // constant up by constructor for it to take effect.
    static constexpr const char* DEFAULT_USER_MESSAGE = "Launcher error occurred.";

    // The log text comes first and the player's second. To give only the latter, pass `{}` for the
    // message; the log then shows the user message too.
    explicit LauncherException(const std::string& message = {}, const std::optional<std::string>& user_message = {})
        : LauncherException(DEFAULT_USER_MESSAGE, message, user_message)
    {}

    const std::string& user_message() const noexcept { return user_message_; }

protected:
    // For derived classes, which pass their own default here. The pointer must not be null, since
    // a string may be made from it.
    LauncherException(const char* class_default, const std::string& message,
                      const std::optional<std::string>& user_message);

private:
    // Settled at construction: the user message as given, or else the default of the class that
    // was constructed.
    std::string user_message_;
};

/// X(class, base, default user message) for each error that adds nothing to its base but that message.
#define BRACKWOOD_PLAIN_EXCEPTIONS(X)                                                                                  \
    X(UnsupportedHashAlgorithmException, LauncherException, "Unsupported hash algorithm.")                             \
    X(UnsupportedPlatformException, LauncherException, "Current platform or architecture is not supported.")           \
    X(VersionNotSelectedException, LauncherException, "Select a version before continuing.")                           \
    X(VersionManifestFetchException, LauncherException, "Unable to fetch version manifest.")                           \
    X(VersionManifestSaveException, LauncherException, "Unable to save version manifest.")                             \
    X(NoVersionFoundException, LauncherException, "No version found. (This should never happen)")                      \
    X(NoSpecifiedVersionKeyException, LauncherException, "Specified version or type not found.")                       \
    X(VersionDataKeyNotFoundException, LauncherException, "Specified version data section (key) not found.")           \
    X(VersionManifestException, LauncherException, "Unable to load version manifest.")                                 \
    X(DependencyException, LauncherException, "Unable to find dependency.")                                            \
    X(NativeResolveException, LauncherException, "Unable to resolve native libraries.")                                \
    X(DownloadException, LauncherException, "Some files failed to download.")                                          \
    X(ExtractException, LauncherException, "Unable to extract native libraries.")                                      \
    X(AssetManifestFetchException, LauncherException, "Unable to fetch asset manifest.")                               \
    X(AssetManifestSaveException, LauncherException, "Unable to save asset manifest.")                                 \
    X(AssetManifestException, LauncherException, "Unable to load asset manifest.")                                     \
    X(AssetDataKeyNotFoundException, LauncherException, "Specified asset data section (key) not found.")               \
    X(JavaRuntimeException, LauncherException, "An error occurred while executing Java runtime.")                      \
    X(JavaRuntimeParseException, JavaRuntimeException, "Unable to parse Java runtime details.")                        \
    X(RuntimeManifestFetchException, LauncherException, "Unable to fetch runtime manifest.")                           \
    X(RuntimeManifestDataException, LauncherException, "Runtime manifest is missing or corrupted.")                    \
    X(ProfileException, LauncherException, "An error occurred while processing profile.")                              \
    X(ProfileSaveException, LauncherException, "Unable to save profile. Try again later.")                             \
    X(ProfileLoadException, LauncherException, "Unable to load profile. Profile may corrupted")                        \
    X(ProfileKeyNotFoundException, LauncherException, "Specified profile key not found. Profile may corrupted.")       \
    X(AccountException, LauncherException, "An error occurred while processing account data.")                         \
    X(AccountSaveException, AccountException, "Unable to save account data. Try again later.")                         \
    X(AccountLoadException, AccountException, "Unable to load account data. The account file may be corrupted.")       \
    X(AccountKeyNotFoundException, AccountException, "Specified account was not found.")                               \
    X(AuthenticationException, LauncherException, "Authentication failed.")                                            \
    X(AuthenticationConnectException, LauncherException,                                                               \
      "An error occurred while connecting to authentication server.")                                                  \
    X(ThirdPartyAPIException, LauncherException, "An error occurred while fetching third party API.")                  \
    X(SettingsError, LauncherException, "An settings error occurred.")                                                 \
    X(ModelRegistrationError, SettingsError, "Settings section could not be registered.")                              \
    X(ArgumentError, LauncherException, "An error occurred while parsing arguments.")                                  \
    X(ArgumentValueError, ArgumentError, "An invalid argument value was provided.")                                    \
    X(LoaderInstallError, LauncherException, "An error occurred while installing loader.")

// Inside each class, `DEFAULT_USER_MESSAGE` names that class's own constant, which hides the
// base's. The public constructor starts the chain with it, and the protected one passes on what a
// class further down supplies. `ArgumentValueError()` thus sends "An invalid argument value was
// provided." through `ArgumentError` to the root, and the default of `ArgumentError` is not used.
#define BRACKWOOD_DECLARE_EXCEPTION(Name, Base, default_text)                                                          \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        static constexpr const char* DEFAULT_USER_MESSAGE = default_text;                                              \
        explicit Name(const std::string& message = {}, const std::optional<std::string>& user_message = {})            \
            : Base(DEFAULT_USER_MESSAGE, message, user_message)                                                        \
        {}                                                                                                             \
                                                                                                                       \
    protected:                                                                                                         \
        Name(const char* class_default, const std::string& message, const std::optional<std::string>& user_message)    \
            : Base(class_default, message, user_message)                                                               \
        {}                                                                                                             \
    };
// The classes are defined in the order of the list, so a base has to stand above what derives from
// it, as `JavaRuntimeException` does above `JavaRuntimeParseException`. The list macro itself
// stays defined after this and can be expanded again with another X.
BRACKWOOD_PLAIN_EXCEPTIONS(BRACKWOOD_DECLARE_EXCEPTION)
#undef BRACKWOOD_DECLARE_EXCEPTION

class LauncherHTTPException : public LauncherException {
public:
    // The status code stands second here, where the plain exceptions have the user message. This
    // class declares no default text of its own, so the name finds the root's.
    explicit LauncherHTTPException(const std::string& message = {}, std::optional<int> status_code = {},
                                   const std::optional<std::string>& user_message = {})
        : LauncherHTTPException(DEFAULT_USER_MESSAGE, message, status_code, user_message)
    {}

    // Empty when the thrower gave no code, so test it before reading the value.
    std::optional<int> status_code;

protected:
    // Lets a derived class bring its own default text while the status code is still stored here.
    LauncherHTTPException(const char* class_default, const std::string& message, std::optional<int> status_code,
                          const std::optional<std::string>& user_message)
        : LauncherException(class_default, message, user_message), status_code(status_code)
    {}
};

// A handler for `AuthenticationException` does not catch this: the two share only
// `LauncherException` as their launcher base. Catch `LauncherHTTPException` or this class to get
// at the status code.
class AuthenticationSessionException : public LauncherHTTPException {
public:
    static constexpr const char* DEFAULT_USER_MESSAGE = "Authentication failed. Session may expire.";

    explicit AuthenticationSessionException(const std::string& message = {}, std::optional<int> status_code = {},
                                            const std::optional<std::string>& user_message = {})
        : LauncherHTTPException(DEFAULT_USER_MESSAGE, message, status_code, user_message)
    {}
};

/// One thing wrong in a settings section.
struct ValidationProblem {
    std::vector<std::string> location; ///< Field names and list positions, outermost first; empty for the section.
    std::string message;
};

// The problems of one settings section, kept as data so that a handler can go through them without
// parsing the error's text.
struct SectionProblems {
    // Put in square brackets above the section's problems in the text of `ConfigValidationError`.
    std::string section;
    // Their order is the order of the lines in `text()`; with none, that text is empty.
    std::vector<ValidationProblem> problems;

    /// One line for each problem.
    std::string text() const;
};

// Gathers the problems of several sections in one error. Being a `SettingsError`, it is also
// caught by handlers for that class, which must therefore come after a handler for this one.
class ConfigValidationError : public SettingsError {
public:
    static constexpr const char* DEFAULT_USER_MESSAGE = "Settings section could not be validated.";

    // Taken by value, so a caller that is done with its list can move it in. The player gets the
    // class default, while the details go into `what()`.
    explicit ConfigValidationError(std::vector<SectionProblems> errors);

    // The same problems that `what()` lists. That text was made at construction, so changing this
    // list later does not alter it.
    std::vector<SectionProblems> errors;
};

// The sentence that names the loader and the version goes into `what()`; the player gets the
// general default below.
class LoaderUnsupportedSpecificVersion : public LauncherException {
public:
    static constexpr const char* DEFAULT_USER_MESSAGE = "Loader does not support specific version.";

    LoaderUnsupportedSpecificVersion(const std::string& loader_name, const std::string& target_version);

    // Kept apart from the text so that a handler can use the loader and the version without
    // parsing `what()`.
    std::string loader_name;
    std::string target_version;
};

/// Stands outside the tree: a handler for `LauncherException` does not catch it.
class HashMismatchException : public std::runtime_error {
public:
    // All four are strings, so a swapped pair compiles unnoticed. The hash that was got comes
    // before the expected one here, while the message prints the expected one first.
    HashMismatchException(const std::string& hash_name, const std::string& got_hash, const std::string& expected_hash,
                          const std::string& filepath);

    // The name of the digest that did not match, printed last in the message, in parentheses.
    std::string hash_name;
    std::string got_hash;
    std::string expected_hash;
    std::string filepath;
};

// The general kinds, which reach plugins as Python's exceptions of the same names.

class ValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A sibling of `ValueError`: neither handler catches the other's error, but one for
// `std::invalid_argument` catches both.
class TypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A handler for this does not catch a plain `std::out_of_range`, such as `std::vector::at` throws;
// one for `std::out_of_range` catches both.
class LookupError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Needs its handler before one for `LookupError`, which would otherwise take it first.
class KeyError : public LookupError {
public:
    using LookupError::LookupError;
};

/// A file-access failure with a message of our own. Catch `std::system_error` to get `std::filesystem`'s too.
class FileError : public std::system_error {
public:
    // The message is kept here and not handed to `std::system_error`, whose own `what()` would add
    // the description of the code to it. `code()` still tells the kind of failure.
    FileError(std::error_code code, std::string message) : std::system_error(code), message_(std::move(message)) {}
    // Lets a thrower name a portable condition, such as `std::errc::device_or_resource_busy`,
    // which becomes a code of the generic category.
    FileError(std::errc code, std::string message) : FileError(std::make_error_code(code), std::move(message)) {}

    // The pointer is good only as long as this error lives, so copy the text to keep it beyond the
    // handler.
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// Unwinds a worker that was asked to stop. It is no failure, and is never reported to the player.
class Cancelled : public std::exception {
public:
    // Derives straight from `std::exception`, so handlers for `LauncherException` or
    // `std::runtime_error` let it pass. A handler for `std::exception` does catch it, and needs
    // one for this class ahead of it wherever a stop must be told from a failure.
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

/// The error's `what()`.
std::string message_of(const std::exception_ptr& error);

/// The `user_message()` of a launcher error, and the `what()` of any other.
std::string user_message_of(const std::exception_ptr& error);

/// The error's class name, without namespaces.
std::string type_name_of(const std::exception& error);

/// "Class: message", then a line for each cause nested with `std::throw_with_nested`.
std::string error_report(const std::exception_ptr& error = std::current_exception());

/// The error itself, or the first of the causes nested under it that is an `Error`; null when none is.
template <typename Error>
const Error* find_cause(const std::exception& error)
{
    // The error itself is tried before its causes, so the outermost match wins. A class derived
    // from `Error` matches too.
    if (const auto* found = dynamic_cast<const Error*>(&error))
        return found;
    // `std::exception` and `std::nested_exception` are unrelated, so this is a cast sideways,
    // decided by the object's real type. It gives null for an error thrown without nesting.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    // `rethrow_nested` calls `std::terminate` when it holds no cause, so an empty pointer has to
    // end the search before that.
    if (!nested || !nested->nested_ptr())
        return nullptr;
    try {
        // Throwing the cause again is how its type is learned. For A caused by B caused by C, a
        // search for C comes through here twice.
        nested->rethrow_nested();
    } catch (const std::exception& cause) {
        // The cause lives as long as `error`, which holds it.
        return find_cause<Error>(cause);
    } catch (...) {
        // A cause that is no `std::exception` cannot be searched further.
        return nullptr;
    }
    // Not reached, since `rethrow_nested` never returns normally.
    return nullptr;
}

// Tests the error alone and not its causes, unlike `find_cause`. The pointer must not be null, as
// it is rethrown without a test.
template <typename Error>
bool is_error(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error&) {
        // Matches as a handler does, so classes derived from `Error` count: an
        // `AccountSaveException` is an `AccountException`. An error thrown with
        // `std::throw_with_nested` still matches its own class, because the wrapper derives from
        // it.
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace brackwood
