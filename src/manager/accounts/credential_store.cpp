#include "manager/accounts/credential_store.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/constant.hpp"
#include "core_lib/platform/platform.hpp"
#include "manager/widget/request.hpp"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QLibrary>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace brackwood {

namespace {

/// Long enough for the player to answer the system's prompt to unlock the store.
constexpr std::chrono::minutes STORE_PATIENCE{2};

/// QtKeychain's jobs need an event loop, and its job queue belongs for good to the first thread that used it. So they
/// get one thread for the life of the process, which no worker could be. A nested loop on the GUI thread would let
/// other results land in the middle of an edit.
class KeychainThread {
public:
    static QObject* context()
    {
        static KeychainThread instance;
        return &instance.context_;
    }

private:
    KeychainThread()
    {
        thread_.setObjectName("keychain");
        context_.moveToThread(&thread_);
        thread_.start();
    }

    ~KeychainThread()
    {
        thread_.quit();
        thread_.wait();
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

/// Absent when there is no such entry; otherwise what a read found.
template <typename Job>
std::optional<std::string> run_job(const std::string& name, const std::function<void(Job&)>& prepare = {})
{
    const auto request = std::make_shared<SignalTransferItem<JobOutcome>>();
    QMetaObject::invokeMethod(KeychainThread::context(), [=] {
        auto* job = new Job(to_qt(credential_service_name())); // It deletes itself.
        job->setKey(to_qt(name));
        job->setInsecureFallback(false);
        if (prepare)
            prepare(*job);
        QObject::connect(job, &Job::finished, [request, job] {
            if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound &&
                get_platform_info().is_linux())
                forget_secret_service();
            request->answer(outcome_of(job));
        });
        job->start();
    });
    if (!request->wait(STORE_PATIENCE))
        throw CredentialStoreError("The credential store did not answer.");

    const JobOutcome outcome = request->result().value();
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
    auto search = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                 "org.freedesktop.Secret.Service", "SearchItems");
    search.setAutoStartService(false); // If it is not running, QtKeychain uses another store.
    search << QVariant::fromValue(Attributes{{"server", to_qt(credential_service_name())}, {"user", to_qt(name)}});
    const QDBusPendingReply<Items, Items> unlocked_and_locked = QDBusConnection::sessionBus().call(search);
    return unlocked_and_locked.isValid() && !unlocked_and_locked.argumentAt<1>().empty();
}

/// The Secret Service's own answer, which needs no prompt. On a desktop with another store, there is none.
bool is_default_collection_locked()
{
    if (!get_platform_info().is_linux())
        return false;
    const auto call = [](const QString& path, const QString& interface, const QString& method) {
        auto message = QDBusMessage::createMethodCall("org.freedesktop.secrets", path, interface, method);
        message.setAutoStartService(false);
        return message;
    };
    auto alias = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias");
    alias << QString("default");
    const QDBusReply<QDBusObjectPath> collection = QDBusConnection::sessionBus().call(alias);
    if (!collection.isValid() || collection.value().path() == "/")
        return false;
    auto property = call(collection.value().path(), "org.freedesktop.DBus.Properties", "Get");
    property << QString("org.freedesktop.Secret.Collection") << QString("Locked");
    const QDBusReply<QVariant> locked = QDBusConnection::sessionBus().call(property);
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
