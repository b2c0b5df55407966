#include "app/launcher.hpp"

#include "app/settings_startup.hpp"
#include "core_lib/common/file_claim.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/hack.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/java_manager.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "python/interpreter.hpp"
#include "python/managers.hpp"

#include <QFontInfo>

namespace brackwood {
namespace {

/// Of the quit's time, what the credential store gets to take the renewed tokens that it refused before. A store that
/// is up takes them in a few milliseconds.
constexpr std::chrono::seconds HELD_TOKENS_PATIENCE{1};

/// A worker that is stuck, or a plugin's thread, may still use the managers, so nothing may be destroyed under it.
void stop_workers_or_exit(int status)
{
    const bool workers_stopped = stop_workers();
    if (python::finish_interpreter() && workers_stopped)
        return;
    App::logger.warning("A background task did not stop in time; leaving without it.");
    std::fflush(nullptr);
    std::_Exit(status);
}

/// Left to itself, Qt draws Chinese with whichever face it meets first, often a Japanese one.
void prefer_traditional_chinese_font(const PlatformInfo& platform)
{
    const char* family = platform.is_windows() ? "Microsoft JhengHei UI"
                         : platform.is_macos() ? "PingFang TC"
                                               : "Noto Sans CJK TC";
    auto font = QApplication::font();
    font.setFamilies({QFontInfo(font).family(), family});
    QApplication::setFont(font);
}

} // namespace

Launcher::Launcher(int& argc, char** argv, Options options) : QApplication(argc, argv), ThemedApp(std::move(options))
{
    setApplicationName(LAUNCHER_NAME);
    // Before anything is written, so that a signal lets a save end before the launcher does.
    termination_requests_.emplace(
        [this] { QMetaObject::invokeMethod(this, &Launcher::quit_on_request, Qt::QueuedConnection); });
    prefer_traditional_chinese_font(get_platform_info());
    // Connected first, so that it comes before the plugins' clean-ups, and before the workers are stopped.
    connect(this, &QApplication::aboutToQuit, this, [this] {
        main_window_->prepare_to_quit();
        guarded([this] { account_manager().store_held_tokens(HELD_TOKENS_PATIENCE); });
    });
    try {
        // The folder is this launcher's alone while it holds the lock, so whatever a record there names, that no living
        // process holds, was left by a killed one: a save, a download, an installation's workspace.
        set_claims_folder(temp_dir() / "claims", work_dir());
        remove_all_abandoned();
        create_managers();
        set_window_icon();
        create_main_window();
    } catch (...) {
        stop_workers_or_exit(EXIT_FAILURE);
        throw;
    }
}

Launcher::~Launcher()
{
    stop_workers_or_exit(std::uncaught_exceptions() > 0 ? EXIT_FAILURE : EXIT_SUCCESS);
    termination_requests_.reset();
    main_window_.reset();
    // Whatever still waits for deletion may use a manager as it goes.
    sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// As when the player closes the window. Every event loop ends, a modal box's too, and none begins after.
void Launcher::quit_on_request()
{
    logger.info("Asked to end; quitting.");
    quit_requested_ = true;
    exit(EXIT_SUCCESS);
}

void Launcher::create_managers()
{
    managers_.widget = std::make_shared<WidgetManager>();
    managers_.settings = python::make_settings_manager(root_settings_dir());
    register_launcher_sections(settings_manager());
    load_settings();
    managers_.i18n =
        python::make_translation_manager(translations_dir(), settings_manager().get<GeneralSettings>().language);
    translate_qt_texts();
    connect(&i18n(), &TranslationManager::language_changed, this, &Launcher::translate_qt_texts);
    apply_theme();
    managers_.profile = python::make_profile_manager(*this);
    managers_.account = python::make_account_manager(*this);
    managers_.game = python::make_game_manager(*this);
    managers_.plugin = python::make_plugin_manager(*this);
    // A plugin's handler would run only when Python next runs, which in an idle launcher is never.
    connect(&plugin_manager().signals, &PluginSignals::plugins_loaded, this,
            [this] { termination_requests_->reclaim(); });
}

void Launcher::create_main_window()
{
    main_window_ = python::make_main_window(*this);
    main_window_->setGeometry(0, 0, 800, 600);
    move_window_to_center(main_window_.get());
}

void Launcher::set_window_icon()
{
    if (!path_exists(icon_path()))
        logger.error("No icon found.");
    else if (!get_platform_info().is_macos()) // There the icon comes from the application's bundle.
        setWindowIcon(QPixmap(to_qt(icon_path())));
}

/// The standard buttons and the file dialogs, whose texts are Qt's own.
void Launcher::translate_qt_texts()
{
    removeTranslator(&qt_translator_);
    if (load_qt_texts(qt_translator_, i18n().language()))
        installTranslator(&qt_translator_);
}

void Launcher::exec()
{
    // Asked to end while it was being built: nothing has been loaded yet, and nothing need be.
    if (quit_requested_)
        return;
    Q_EMIT profile_manager().profile_load();
    Q_EMIT account_manager().account_load();
    main_window_->show();
    main_window_->toolbar->update_all();
    Q_EMIT plugin_manager().signals.load_plugins();
    // Asked while a box of the loading was open: that box ended, but this loop has yet to begin.
    if (quit_requested_)
        QMetaObject::invokeMethod(this, &Launcher::quit_on_request, Qt::QueuedConnection);
    QApplication::exec();
}

bool Launcher::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        logger.exception("Unhandled exception in an event handler.");
        return false;
    }
}

void Launcher::load_settings()
{
    brackwood::load_settings(settings_manager());
}

void Launcher::apply_page_bar_settings()
{
    if (main_window_)
        main_window_->apply_page_bar_settings();
}

void Launcher::theme_applied()
{
    if (main_window_)
        main_window_->toolbar->update_all();
}

} // namespace brackwood
