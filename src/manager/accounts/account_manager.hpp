#pragma once

#include "core_lib/common/text.hpp"
#include "manager/accounts/records.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/validation.hpp"

#include <QObject>
#include <QPixmap>

#include <memory>

namespace brackwood {

class App;
class CredentialStore;
struct AccountSettings;

inline constexpr const char* DEFAULT_ACCOUNT_RELATIVE_PATH = "accounts.json";

/// How a sign-in goes. It ends with `login_succeeded`, `login_failed` or, when cancelled, neither; then `finished`.
class LoginSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void device_code_ready(const brackwood::Json& device);
    void login_succeeded(const brackwood::LoginResult& account);
    void login_failed(const QString& message);
    void finished();
    void progress_changed(int percent, const QString& message, bool busy);
};

class HeadSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void updated(const QString& account_id);
    void failed(const QString& account_id, const QString& message);
};

/// The signed-in accounts and their tokens. An operation that fails tells the player itself, and answers false or
/// nothing. Edits stay in memory until `save`.
///
/// The queries and the token operations work on any thread; the rest belongs to the GUI thread.
class AccountManager : public QObject {
    Q_OBJECT

public:
    /// Whether it worked, and a copy of the document if that was asked for.
    using LoadResult = std::pair<bool, std::optional<Json>>;

    static constexpr std::chrono::minutes TOKEN_REFRESH_MARGIN{10};

    /// Reads nothing yet. Without `credential_store`, the system's is used.
    explicit AccountManager(App& app, std::shared_ptr<CredentialStore> credential_store = nullptr);
    ~AccountManager() override;

    App& app() const { return app_; }

    // Settings, read anew each time.
    AccountSettings account_settings() const;
    bool settings_use_system_keyring() const;
    /// False while the storage setting is a default that stands in for a settings file that could not be loaded: it
    /// is then no choice of the player's, and no token is moved on its behalf.
    bool token_setting_in_force() const;
    /// Where tokens go: as the setting says, or, while it is not in force, where the document already keeps them.
    bool keeps_tokens_in_store() const;
    int settings_token_refresh_interval() const;
    std::optional<std::string> settings_custom_client_id() const;
    virtual std::string get_client_id();

    // The document.
    fs::path default_account_path() const;
    /// The file last loaded or saved.
    fs::path path() const;
    /// A snapshot, which later edits leave as it is.
    std::shared_ptr<const Json> accounts() const;
    bool is_loaded() const;
    bool is_modified() const;
    /// Also moves every token to where the settings want it. Without a path, reads `default_account_path`.
    virtual LoadResult load(const std::optional<fs::path>& path = {}, bool return_value = false);
    virtual LoadResult reload();
    virtual bool save(const std::optional<fs::path>& path = {}, bool create_backup = true);
    /// Writes an empty document, and leaves the one in memory alone.
    virtual bool create_accounts(const std::optional<fs::path>& path = {});

    // Queries. Those that need the current account load the document if nobody has.
    virtual bool contains(const std::string& account_id, bool show_error = false);
    virtual std::vector<AccountSummary> list_accounts();
    virtual std::optional<AccountDetail> get_account(const std::string& account_id);
    virtual std::optional<std::string> get_current_account_id();
    virtual std::optional<AccountDetail> get_current_account();
    virtual bool is_current_account(const std::optional<std::string>& account_id);
    /// By default the current account; that there is none is for the caller to say. Expiry is not checked. Throws
    /// `CredentialStoreOutage` when the token is in the credential store, which cannot be reached.
    virtual std::optional<LaunchAccount> get_launch_account(const std::optional<std::string>& account_id = {});

    // Edits.
    virtual ValidationResult validate(const CreateAccountRequest& request);
    virtual ValidationResult validate_update(const UpdateAccountRequest& request);
    virtual bool set_current_account(const std::optional<std::string>& account_id);
    virtual std::optional<std::string> create_account(const CreateAccountRequest& request);
    virtual bool update_account(const std::string& account_id, const UpdateAccountRequest& changes);
    /// `recreate` keeps the account's entries in the credential store.
    virtual bool remove_account(const std::string& account_id, bool recreate = false);
    /// Asks first, and saves.
    virtual bool delete_all_accounts();

    // Entries of the credential store, whatever the settings say. A `token_type` is one of the two token keywords.
    static std::string get_token_full_name(const std::string& account_id, const std::string& token_type);
    virtual bool save_token(const std::string& account_id, const std::string& token_type, const std::string& token);
    virtual std::optional<std::string> get_token(const std::string& account_id, const std::string& token_type);
    virtual bool delete_token(const std::string& account_id, const std::string& token_type, bool missing_ok = false);
    /// The token for which the document holds `raw_value`.
    virtual std::optional<std::string> get_actual_token(const std::string& token_type, const std::string& raw_value,
                                                        const std::string& account_id);

    // Refreshing tokens, one account at a time. Each answers what it newly queued.
    virtual bool refresh_expiring_tokens();
    virtual int refresh_all_tokens();
    virtual bool refresh_account_token(const std::string& account_id);
    /// The periodic check, which does nothing while the setting `enable_token_updater` is off.
    virtual void start_token_refresh_daemon();
    virtual void stop_token_refresh_daemon();
    virtual void set_token_refresh_interval(int seconds);
    /// For a launch: renews the account's access token when it has expired or is about to, joining a refresh that is
    /// under way, whether or not the background refresh is on. Blocks until then, and answers why the refresh failed.
    std::optional<std::string> refresh_token_before_launch(const std::string& account_id);
    /// As the launcher quits: one more offer of the renewed tokens that the credential store refused, which are lost
    /// with the process. Waits for at most `patience`.
    void store_held_tokens(std::chrono::milliseconds patience);

    // Signing in, reported through `login_signal`.
    /// False while another sign-in runs.
    virtual bool start_login();
    /// Ends the sign-in at once, unless the player has already approved it.
    virtual void cancel_login();
    /// Forgets the running sign-in, which then reports nothing more.
    virtual void login_cleanup();
    /// Stores the account, makes it current and saves. Answers its id.
    virtual std::optional<std::string> login_succeeded(const LoginResult& account);

    // Heads, reported through `head_signal`.
    /// Whether the avatar holds a picture that is not known to fail; decodes nothing, and works on any thread.
    virtual bool has_saved_head(const std::string& existing_avatar);
    /// The default head when the avatar is no picture, and until the saved one is decoded off the window's thread:
    /// `head_signal` then says `updated` for each account whose avatar it is.
    virtual QPixmap get_head_pixmap(const std::string& existing_avatar, const QSize& size = {32, 32});
    /// Whether a download began. Without `force`, a saved head is kept.
    virtual bool request_account_head(const std::string& account_id, const std::string& username, int size = 32,
                                      bool force = false);

    /// Emits `error_occurred` and shows the message.
    void report_error(const std::string& message, const char* code = "account_error");

    LoginSignal login_signal{this};
    HeadSignal head_signal{this};

Q_SIGNALS:
    /// A request: the manager answers it with `load`.
    void account_load();
    void accounts_changed();
    void account_created(const QString& account_id);
    void account_updated(const QString& account_id);
    void account_removed(const QString& account_id);
    void current_account_changed(const std::optional<QString>& account_id);
    void error_occurred(const QString& code, const QString& message);

    void token_refreshed(const QString& account_id);
    void token_refresh_failed(const QString& account_id, const QString& message);
    void token_refresh_started(const QString& account_id);
    void token_refresh_queue_finished();

    /// A request: the manager answers it with `login_status_checked`, unless that account is being checked already.
    void check_login_status_requested(const QString& account_id);
    void login_status_check_started(const QString& account_id);
    void login_status_checked(const QString& account_id, const brackwood::AccountLoginStatus& status);

private:
    struct Parts;

    App& app_;
    std::unique_ptr<Parts> parts_;
};

} // namespace brackwood
