/*
 * Runs a real gnome-keyring on a private D-Bus daemon, both started by a shell script that takes
 * one-word commands through a pipe. `session` starts them once per process. Each `Keyring` points
 * the environment at that bus and empties the keyring, and its destructor undoes what `locked_`,
 * `killed_` and `frozen_` record, so that the next one finds the service running and unlocked. A
 * command returns before it takes effect, so `kill`, `start`, `freeze` and `silence` poll until
 * the wanted state shows.
 */
#include "support/keyring.hpp"

#include "core_lib/common/process.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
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

// It takes "kill", "start", "stop", "cont" and "silence" from its input, which closes when the test process ends,
// however it ends. Whatever holds the service's name, the keyring or the silent stand-in for it, is what these act on.
constexpr const char* SUPERVISOR = R"(exec >/dev/null 2>&1
cd '{}' || exit
silent='{}'

export HOME="$PWD" XDG_DATA_HOME="$PWD" XDG_RUNTIME_DIR="$PWD" DBUS_SESSION_BUS_ADDRESS="unix:path=$PWD/bus"
unset GNOME_KEYRING_CONTROL
bus=$(dbus-daemon --config-file=bus.conf --fork --print-pid)
start() {{
    printf password | gnome-keyring-daemon --foreground --unlock --components=secrets &
    keyring=$!
}}
start
while read -r command; do
    case $command in
        kill) kill -KILL "$keyring"; wait "$keyring";;
        start) kill -KILL "$keyring"; wait "$keyring"; start;;
        silence) kill -KILL "$keyring"; wait "$keyring"; "$silent" & keyring=$!;;
        stop) kill -STOP "$keyring";;
        cont) kill -CONT "$keyring";;
    esac
done
kill "$keyring" "$bus"
wait
rm -rf "$PWD")";

int keyrings_in_use = 0;

struct Session {
    std::string address;
    FILE* supervisor; ///< Never closed: that would end the keyring while a test still uses it.
};

/// One session serves the whole process: libsecret cannot be pointed at a second one, and ends a process whose bus
/// goes away.
const Session& session()
{
    static const Session session = [] {
        // Not under TMPDIR: a socket's path must be short.
        std::string folder = "/tmp/brackwood-keyring-XXXXXX";
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("Unable to make a folder for the keyring.");
        // Written before the script starts, as the script launches the bus with it at once.
        write_file(fs::path(folder) / "bus.conf", fmt::format(BUS_CONFIGURATION, folder));
        // The `e` closes the pipe in programs that the test starts. If one of them inherited it
        // and outlived the test, the script would not see its input end and would not clean up.
        FILE* supervisor =
            popen(fmt::format(SUPERVISOR, folder, (build_dir() / "silent_keyring").string()).c_str(), "we");
        if (!supervisor)
            throw std::runtime_error("Unable to start the keyring.");
        return Session{fmt::format("unix:path={}/bus", folder), supervisor};
    }();
    return session;
}

// The script reads whole lines, so the newline is needed, and without the flush the command would
// stay in the buffer.
void tell_supervisor(const char* command)
{
    std::fputs(command, session().supervisor);
    std::fputc('\n', session().supervisor);
    std::fflush(session().supervisor);
}

// The time is checked between calls of `condition`, so one that blocks can stretch the wait beyond
// the 60 seconds.
void wait_for(const std::function<bool()>& condition, const char* failure)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(failure);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The bus itself answers this, not the service, so a frozen keyring still counts as running.
bool is_running()
{
    const auto answer =
        run_process({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
    return contains_text(answer.output, "boolean true");
}

/// The reply to a question about the default collection, or nothing at all after `patience`.
std::string ask_whether_locked(std::chrono::milliseconds patience)
{
    return run_process({"dbus-send", "--session", "--print-reply", fmt::format("--reply-timeout={}", patience.count()),
                        "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets/aliases/default",
                        "org.freedesktop.DBus.Properties.Get", "string:org.freedesktop.Secret.Collection",
                        "string:Locked"})
        .output;
}

/// Whatever holds the name, the bus library answers this for it.
bool answers_ping()
{
    return run_process({"dbus-send", "--session", "--print-reply", "--reply-timeout=1000",
                        "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer.Ping"})
               .exit_code == 0;
}

bool is_unlocked()
{
    // No reply, or an error, counts as not unlocked, which lets `wait_for` use this while the
    // service is still starting.
    return contains_text(ask_whether_locked(std::chrono::seconds(25)), "boolean false");
}

QDBusObjectPath login_keyring()
{
    return QDBusObjectPath("/org/freedesktop/secrets/collection/login");
}

// An error reply fails the test but does not end it: the caller goes on with the arguments of that
// reply.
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

// The member initialisers start the session and set its address before the body runs, and the
// programs called from here on find the bus through that variable. The keyring outlives each
// `Keyring`, so secrets of an earlier one have to be cleared. Counting comes last: if the wait
// throws, no destructor runs to count down again.
Keyring::Keyring() : bus_address_("DBUS_SESSION_BUS_ADDRESS", session().address)
{
    wait_for(is_unlocked, "gnome-keyring did not start.");
    clear();
    ++keyrings_in_use;
}

void Keyring::clear()
{
    run_process({"secret-tool", "clear", "server", SERVICE});
}

// The order matters: a stopped process has to go on before it can answer, and unlocking needs a
// service that is there.
Keyring::~Keyring()
{
    if (frozen_)
        thaw();
    if (killed_)
        start();
    if (locked_)
        unlock();
    --keyrings_in_use;
}

void Keyring::kill()
{
    tell_supervisor("kill");
    wait_for([] { return !is_running(); }, "gnome-keyring did not end.");
    killed_ = true;
}

// The script kills whatever it started last before it starts the keyring, so this works after
// `kill` and after `silence` alike.
void Keyring::start()
{
    tell_supervisor("start");
    wait_for(is_unlocked, "gnome-keyring did not start again.");
    killed_ = false;
}

// A stopped process keeps its name, so `is_running` would not show the change. What shows it is a
// question left without a boolean answer for 300 milliseconds.
void Keyring::freeze()
{
    tell_supervisor("stop");
    wait_for([] { return !contains_text(ask_whether_locked(std::chrono::milliseconds(300)), "boolean"); },
             "gnome-keyring did not stop answering.");
    frozen_ = true;
}

void Keyring::silence()
{
    tell_supervisor("silence");
    wait_for(
        [] {
            return is_running() && answers_ping() &&
                   !contains_text(ask_whether_locked(std::chrono::milliseconds(300)), "boolean");
        },
        "The silent keyring did not take the name.");
    // The real keyring is gone, so the destructor has to call `start` here too.
    killed_ = true;
}

void Keyring::thaw()
{
    tell_supervisor("cont");
    frozen_ = false;
}

void Keyring::lock()
{
    call_service("org.freedesktop.Secret.Service", "Lock", {QVariant::fromValue(QList{login_keyring()})});
    locked_ = true;
}

void Keyring::unlock()
{
    // The `plain` algorithm sends the secret unencrypted, so its input is an empty string. The
    // reply holds the algorithm's output first and the session's path second, hence `value(1)`
    // below.
    const auto session =
        call_service("org.freedesktop.Secret.Service", "OpenSession", {"plain", QVariant::fromValue(QDBusVariant(""))});
    QDBusArgument password;
    password.beginStructure();
    // The fields follow the Secret Service's structure and have to keep this order: session,
    // parameters, value, content type. The parameters are empty for a plain session, and the value
    // has to equal what the supervisor script pipes into the daemon.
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

// For the account `42` and the kind `access` it looks up `Account 42 Token (access)`. A failed
// lookup gives no value.
std::optional<std::string> Keyring::token(const std::string& account_id, const std::string& kind) const
{
    const auto name = fmt::format("Account {} Token ({})", account_id, kind);
    const auto lookup = run_process({"secret-tool", "lookup", "server", SERVICE, "user", name});
    return lookup.exit_code == 0 ? std::optional(trim(lookup.output)) : std::nullopt;
}

std::vector<std::string> Keyring::secrets() const
{
    // The tool prints other fields of an item on lines of their own, which this prefix filters
    // out.
    constexpr std::string_view prefix = "secret = ";
    std::vector<std::string> secrets;
    for (const auto& line : split(run_process({"secret-tool", "search", "--all", "server", SERVICE}).output, '\n')) {
        if (line.starts_with(prefix))
            secrets.push_back(line.substr(prefix.size()));
    }
    return secrets;
}

PromptCounter::PromptCounter()
{
    const auto log = folder_ / "prompts.txt";
    // With `exec` the shell becomes dbus-monitor, so `monitor_` is the process that the
    // destructor's signal has to reach.
    const auto command = fmt::format(
        "exec dbus-monitor --session \"type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'\" "
        ">'{}' 2>&1",
        log.string());
    const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
    if (posix_spawnp(&monitor_, "sh", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        throw std::runtime_error("Unable to start dbus-monitor.");
    // It has become a monitor once it has given up its own name.
    wait_for([&] { return is_file(log) && contains_text(read_file(log), "member=NameLost"); },
             "dbus-monitor did not start.");
}

PromptCounter::~PromptCounter()
{
    kill(monitor_, SIGTERM);
    waitpid(monitor_, nullptr, 0);
}

int PromptCounter::count() const
{
    const auto log = read_file(folder_ / "prompts.txt");
    int prompts = 0;
    // The newline in the pattern keeps out longer member names that begin with `Prompt`.
    for (auto at = log.find("member=Prompt\n"); at != std::string::npos; at = log.find("member=Prompt\n", at + 1))
        ++prompts;
    return prompts;
}

} // namespace brackwood
