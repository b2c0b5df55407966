// Holds the Secret Service's name on the session bus and answers none of its calls, as a keyring does whose main loop
// is stuck while its bus thread lives, or whose prompt to unlock it nobody answers. The bus library still answers Ping,
// as it does for any program on the bus, and the calls to the service wait until their callers give up.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class Silence : public QDBusVirtualObject {
public:
    QString introspect(const QString& /*path*/) const override { return {}; }
    /// Taken, and never answered.
    bool handleMessage(const QDBusMessage& /*message*/, const QDBusConnection& /*connection*/) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    auto bus = QDBusConnection::sessionBus();
    Silence silence;
    if (!bus.registerVirtualObject("/", &silence, QDBusConnection::SubPath) ||
        !bus.registerService("org.freedesktop.secrets")) {
        std::fputs("silent_keyring: unable to take the Secret Service's name\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
