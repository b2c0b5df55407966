// The launcher's picture decoder: it decodes the pictures that the launcher sends on its input, under a memory limit,
// and hands back their pixels on its output. Whatever a picture makes of it ends here, not in the launcher.

#include "core_lib/platform/platform.hpp"
#include "core_lib/qt/picture_process.hpp"

#include <QGuiApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

/// A backstop for a decoder whose launcher has gone: the launcher gives each picture far less.
constexpr std::chrono::seconds PROCESSOR_TIME_LIMIT{120};

std::atomic<bool> out_of_memory = false;

/// Qt converts a large picture in parts on its pool's threads. Under the memory limit a thread made then may fail to
/// start, and Qt waits for ever for the part that it gave it; so the threads are made first, while there is room, and
/// kept.
void make_threads_first()
{
    constexpr int THREADS = 2;
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(THREADS);
    QSemaphore started;
    QSemaphore go;
    for (int thread = 0; thread < THREADS; ++thread) {
        pool.start([&] {
            started.release();
            go.acquire();
        });
    }
    // Both at once, so that each is a thread of its own.
    started.acquire(THREADS);
    go.release(THREADS);
    while (pool.activeThreadCount() > 0)
        QThread::yieldCurrentThread();
}

/// Qt and its decoders say so when an allocation fails, and then give a null picture; nothing else is worth a line.
void note_failed_allocations(QtMsgType /*type*/, const QMessageLogContext& /*context*/, const QString& message)
{
    if (message.contains(u"memory", Qt::CaseInsensitive) || message.contains(u"allocation limit"))
        out_of_memory = true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace brackwood;
#ifdef BRACKWOOD_DECODER_WATCHED
    // The sanitizers' shadow memory would count against the limit, so their build is watched by the launcher alone.
    limit_this_process(std::nullopt, PROCESSOR_TIME_LIMIT);
#else
    limit_this_process(DECODER_MEMORY_LIMIT, PROCESSOR_TIME_LIMIT);
#endif
    std::set_new_handler([] { std::_Exit(DECODER_OUT_OF_MEMORY); });
    // Qt throws for an allocation that failed, at times where nothing catches it.
    std::set_terminate([] {
        try {
            if (const auto error = std::current_exception())
                std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            std::_Exit(DECODER_OUT_OF_MEMORY);
        } catch (...) {
        }
        std::abort();
    });
    qInstallMessageHandler(note_failed_allocations);
    binary_standard_streams();

    // A drawing's text needs the fonts, which only an application of the GUI has; it shows no window.
    std::vector<char*> arguments(argv, argv + argc);
    std::string platform = "-platform";
    std::string offscreen = "offscreen";
    arguments.insert(arguments.begin() + 1, {platform.data(), offscreen.data()});
    int count = static_cast<int>(arguments.size());
    const QGuiApplication application(count, arguments.data());
    make_threads_first();

    serve_pictures(stdin, stdout, out_of_memory);
    std::fflush(stdout);
    // Nothing is left to tidy that the system does not, and a leak check at the exit would only slow the launcher.
    std::_Exit(0);
}
