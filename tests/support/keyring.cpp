#include "support/keyring.hpp"

#include "core_lib/common/process.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

#include <thread>

namespace brackwood {

namespace {

constexpr const char* SERVICE = "Brackwood Account Manager";

// It names no service folders, so the bus can start nothing of the desktop's.
constexpr const char* BUS_CONFIGURATION = R"(<busconfig>
    <type>session</type>
    <listen>unix:path={}/bus</listen>
    <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>)";

// Its input closes when the test process ends, however it ends.
constexpr const char* SUPERVISOR = R"(exec >/dev/null 2>&1
cd '{}' || exit
export HOME="$PWD" XDG_DATA_HOME="$PWD" XDG_RUNTIME_DIR="$PWD" DBUS_SESSION_BUS_ADDRESS="unix:path=$PWD/bus"
unset GNOME_KEYRING_CONTROL
bus=$(dbus-daemon --config-file=bus.conf --fork --print-pid)
printf password | gnome-keyring-daemon --foreground --unlock --components=secrets &
keyring=$!
read _
kill "$keyring" "$bus"
wait
rm -rf "$PWD")";

int keyrings_in_use = 0;

/// One session serves the whole process: libsecret cannot be pointed at a second one, and ends a process whose bus
/// goes away.
const std::string& session_address()
{
    static const std::string address = [] {
        // Not under TMPDIR: a socket's path must be short.
        std::string folder = "/tmp/brackwood-keyring-XXXXXX";
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("Unable to make a folder for the keyring.");
        write_file(fs::path(folder) / "bus.conf", fmt::format(BUS_CONFIGURATION, folder));
        if (!popen(fmt::format(SUPERVISOR, folder).c_str(), "we"))
            throw std::runtime_error("Unable to start the keyring.");
        return fmt::format("unix:path={}/bus", folder);
    }();
    return address;
}

bool is_unlocked()
{
    const auto answer = run_process({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                     "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties.Get",
                                     "string:org.freedesktop.Secret.Collection", "string:Locked"});
    return contains_text(answer.output, "boolean false");
}

QDBusObjectPath login_keyring()
{
    return QDBusObjectPath("/org/freedesktop/secrets/collection/login");
}

QVariantList call_service(const char* interface, const char* method, const QVariantList& arguments)
{
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method);
    call.setArguments(arguments);
    const auto reply = QDBusConnection::sessionBus().call(call);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.arguments();
}

} // namespace

Keyring::Keyring() : bus_address_("DBUS_SESSION_BUS_ADDRESS", session_address())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!is_unlocked()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("gnome-keyring did not start.");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run_process({"secret-tool", "clear", "server", SERVICE});
    ++keyrings_in_use;
}

Keyring::~Keyring()
{
    if (locked_)
        unlock();
    --keyrings_in_use;
}

void Keyring::lock()
{
    call_service("org.freedesktop.Secret.Service", "Lock", {QVariant::fromValue(QList{login_keyring()})});
    locked_ = true;
}

void Keyring::unlock()
{
    const auto session =
        call_service("org.freedesktop.Secret.Service", "OpenSession", {"plain", QVariant::fromValue(QDBusVariant(""))});
    QDBusArgument password;
    password.beginStructure();
    password << session.value(1).value<QDBusObjectPath>() << QByteArray() << QByteArray("password")
             << QString("text/plain");
    password.endStructure();
    call_service("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                 {QVariant::fromValue(login_keyring()), QVariant::fromValue(password)});
    locked_ = false;
}

bool Keyring::is_in_use()
{
    return keyrings_in_use > 0;
}

std::optional<std::string> Keyring::token(const std::string& account_id, const std::string& kind) const
{
    const auto name = fmt::format("Account {} Token ({})", account_id, kind);
    const auto lookup = run_process({"secret-tool", "lookup", "server", SERVICE, "user", name});
    return lookup.exit_code == 0 ? std::optional(trim(lookup.output)) : std::nullopt;
}

std::vector<std::string> Keyring::secrets() const
{
    constexpr std::string_view prefix = "secret = ";
    std::vector<std::string> secrets;
    for (const auto& line : split(run_process({"secret-tool", "search", "--all", "server", SERVICE}).output, '\n')) {
        if (line.starts_with(prefix))
            secrets.push_back(line.substr(prefix.size()));
    }
    return secrets;
}

} // namespace brackwood
