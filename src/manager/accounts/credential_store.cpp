#include "manager/accounts/credential_store.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/constant.hpp"
#include "core_lib/platform/platform.hpp"
#include "core_lib/qt/hack.hpp"
#include "manager/app.hpp"
#include "manager/widget/request.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QLibrary>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <atomic>

namespace brackwood {

namespace {

/// How long a caller waits for a job before it gives up, and when it first asks the service whether it still works on
/// the job or hangs.
struct Patience {
    std::chrono::milliseconds whole;
    std::chrono::milliseconds before_asking;
};

/// A worker waits long enough for the player to answer the system's prompt to unlock the store. A job that takes longer
/// than half a second may be waiting for that prompt, or for a store that hangs, which the service's answer tells
/// apart.
constexpr Patience WORKER_PATIENCE{.whole = std::chrono::minutes(2), .before_asking = std::chrono::milliseconds(500)};
/// The window's thread waits for no prompt and asks nothing: a store that is up answers in milliseconds, and a
/// termination request waits behind this wait, so it is short whatever the service says. What needs the player goes
/// on without this caller, and a worker learns when the store is open again.
constexpr Patience WINDOW_PATIENCE{.whole = std::chrono::milliseconds(1000),
                                   .before_asking = std::chrono::milliseconds(1000)};
/// A service that is up answers a question that needs no prompt in milliseconds, even on a busy machine.
constexpr std::chrono::milliseconds SERVICE_PATIENCE{1000};

constexpr const char* NO_ANSWER = "The system keyring does not answer.";

/// Jobs that were given up and have not ended. The keychain thread runs one job at a time, so while there are any, a
/// new job would only wait behind them.
std::atomic<int> jobs_in_limbo{0};

/// QtKeychain's jobs need an event loop, and its job queue belongs for good to the first thread that used it. So they
/// get one thread for the life of the process, which no worker could be. A nested loop on the GUI thread would let
/// other results land in the middle of an edit.
///
/// A job that hangs in the store cannot be called off, so the thread is never joined: the process ends under it.
class KeychainThread {
public:
    static QObject* context()
    {
        static auto* instance = new KeychainThread; // Never destroyed, see above.
        return &instance->context_;
    }

private:
    KeychainThread()
    {
        thread_.setObjectName("keychain");
        context_.moveToThread(&thread_);
        thread_.start();
    }

    QThread thread_;
    QObject context_;
};

struct JobOutcome {
    QKeychain::Error error;
    QString error_text;
    QString secret;
};

JobOutcome outcome_of(const QKeychain::Job* job)
{
    const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(job);
    return {job->error(), job->errorString(), read ? read->textData() : QString()};
}

/// QtKeychain reaches the Secret Service through libsecret, which keeps its session with the daemon that it first met.
/// Once that daemon has gone, every call fails, even after the daemon has come back, until libsecret lets go of it.
void forget_secret_service()
{
    using Disconnect = void (*)();
    if (const auto disconnect =
            reinterpret_cast<Disconnect>(QLibrary::resolve("secret-1", 0, "secret_service_disconnect")))
        disconnect();
}

QDBusMessage secret_service_call(const QString& path, const QString& interface, const QString& method)
{
    auto message = QDBusMessage::createMethodCall("org.freedesktop.secrets", path, interface, method);
    message.setAutoStartService(false); // If it is not running, QtKeychain uses another store.
    return message;
}

/// The Secret Service's answer, or an error after `SERVICE_PATIENCE` at the latest, so that a store that hangs holds
/// up no caller. A worker that is asked to stop asks nothing more, so that its stop waits for one question at most.
QDBusMessage ask_secret_service(const QDBusMessage& question)
{
    this_worker::throw_if_stopped();
    return QDBusConnection::sessionBus().call(question, QDBus::Block, static_cast<int>(SERVICE_PATIENCE.count()));
}

/// The service holds its name on the bus and let the question go unanswered.
bool went_unanswered(const QDBusMessage& reply)
{
    const auto error = QDBusError(reply).type();
    return error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut;
}

/// Asks a question of the Secret Service itself, which its main loop answers without a prompt, as it does while it
/// shows one. The bus's Ping proves nothing: the bus library answers it on its own thread, for a service whose main
/// loop is stuck too. On a desktop with another store, there is no telling, and that store is taken to be busy with its
/// prompt.
bool store_answers()
{
    if (!get_platform_info().is_linux())
        return true;
    auto alias = secret_service_call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias");
    alias << QString("default");
    return !went_unanswered(ask_secret_service(alias));
}

/// A job that the caller gave up on counts until it ends, whenever that is; its answer is for nobody.
class JobWatch {
public:
    /// On the keychain thread, once the job has answered.
    void ended()
    {
        if (state_.exchange(State::Ended) == State::GivenUp)
            --jobs_in_limbo;
    }

    /// On the caller's thread. False when the job ended first, and its answer is there.
    bool give_up()
    {
        auto pending = State::Pending;
        if (!state_.compare_exchange_strong(pending, State::GivenUp))
            return false;
        ++jobs_in_limbo;
        return true;
    }

private:
    enum class State { Pending, Ended, GivenUp };
    std::atomic<State> state_{State::Pending};
};

/// On a worker, waits while the store may still be showing its prompt, and gives up as soon as it hangs instead, or the
/// process stops; on the window's thread, waits only briefly. Throws `CredentialStoreError` then, or `Cancelled`.
template <typename Outcome>
Outcome await_job(SignalTransferItem<Outcome>& request, JobWatch& watch)
{
    const bool on_window = is_main_thread();
    const Patience patience = on_window ? WINDOW_PATIENCE : WORKER_PATIENCE;
    const auto deadline = std::chrono::steady_clock::now() + patience.whole;
    const auto give_up = [&](const char* reason) {
        if (!watch.give_up())
            return;
        App::logger.warning("Gave up on the system keyring: {}", reason);
        throw CredentialStoreError(NO_ANSWER);
    };
    try {
        for (auto wait = patience.before_asking;; wait = SERVICE_PATIENCE) {
            if (auto outcome = request.take(wait))
                return std::move(*outcome);
            if (std::chrono::steady_clock::now() >= deadline)
                give_up(on_window ? "the window does not wait for it" : "it took too long");
            else if (!store_answers())
                give_up("it hangs");
            if (auto outcome = request.take(std::chrono::milliseconds::zero()))
                return std::move(*outcome);
        }
    } catch (const Cancelled&) {
        watch.give_up();
        throw;
    }
}

/// Absent when there is no such entry; otherwise what a read found.
template <typename Job>
std::optional<std::string> run_job(const std::string& name, const std::function<void(Job&)>& prepare = {})
{
    if (jobs_in_limbo > 0)
        throw CredentialStoreError(NO_ANSWER);
    const auto request = std::make_shared<SignalTransferItem<JobOutcome>>();
    const auto watch = std::make_shared<JobWatch>();
    QMetaObject::invokeMethod(KeychainThread::context(), [=] {
        auto* job = new Job(to_qt(credential_service_name())); // It deletes itself.
        job->setKey(to_qt(name));
        job->setInsecureFallback(false);
        if (prepare)
            prepare(*job);
        QObject::connect(job, &Job::finished, [request, watch, job] {
            if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound &&
                get_platform_info().is_linux())
                forget_secret_service();
            request->answer(outcome_of(job));
            watch->ended();
        });
        job->start();
    });

    const JobOutcome outcome = await_job(*request, *watch);
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        throw CredentialStoreError(to_std(outcome.error_text));
    return to_std(outcome.secret);
}

/// When the prompt to unlock the Secret Service is dismissed or cannot be shown, QtKeychain says that there is no such
/// entry. The service itself still lists the entry, and needs no prompt for that.
bool is_locked_away(const std::string& name)
{
    using Attributes = QMap<QString, QString>;
    using Items = QList<QDBusObjectPath>;
    if (!get_platform_info().is_linux())
        return false;

    qDBusRegisterMetaType<Attributes>();
    auto search = secret_service_call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems");
    search << QVariant::fromValue(Attributes{{"server", to_qt(credential_service_name())}, {"user", to_qt(name)}});
    const auto reply = ask_secret_service(search);
    // Then there is no telling whether the entry is there.
    if (went_unanswered(reply))
        throw CredentialStoreError(NO_ANSWER);
    const QDBusPendingReply<Items, Items> unlocked_and_locked = reply;
    return unlocked_and_locked.isValid() && !unlocked_and_locked.argumentAt<1>().empty();
}

/// The Secret Service's own answer, which needs no prompt. On a desktop with another store, there is none.
bool is_default_collection_locked()
{
    if (!get_platform_info().is_linux())
        return false;
    auto alias = secret_service_call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias");
    alias << QString("default");
    const QDBusReply<QDBusObjectPath> collection = ask_secret_service(alias);
    if (!collection.isValid() || collection.value().path() == "/")
        return false;
    auto property = secret_service_call(collection.value().path(), "org.freedesktop.DBus.Properties", "Get");
    property << QString("org.freedesktop.Secret.Collection") << QString("Locked");
    const QDBusReply<QVariant> locked = ask_secret_service(property);
    return locked.isValid() && locked.value().toBool();
}

class SystemCredentialStore : public CredentialStore {
public:
    std::optional<std::string> read(const std::string& name) override
    {
        auto secret = run_job<QKeychain::ReadPasswordJob>(name);
        if (!secret && is_locked_away(name))
            throw CredentialStoreError("The system keyring is locked.");
        return secret;
    }

    void write(const std::string& name, const std::string& secret) override
    {
        if (!run_job<QKeychain::WritePasswordJob>(name, [secret](auto& job) { job.setTextData(to_qt(secret)); }))
            throw CredentialStoreError("The credential store has no place for the entry.");
    }

    bool remove(const std::string& name) override
    {
        // The Secret Service reports success for deleting what is not there, or is locked.
        return read(name) && run_job<QKeychain::DeletePasswordJob>(name);
    }

    bool takes_writes_unasked() override { return !is_default_collection_locked(); }
};

} // namespace

std::string credential_service_name()
{
    return fmt::format("{} Account Manager", LAUNCHER_NAME);
}

std::shared_ptr<CredentialStore> system_credential_store()
{
    return std::make_shared<SystemCredentialStore>();
}

} // namespace brackwood
