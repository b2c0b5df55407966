#pragma once

#include "manager/widget/request.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace brackwood {

/// An error for the log and for a box.
struct ErrorNotice {
    std::optional<QString> title;   ///< By default the translation of "Error".
    std::optional<QString> message; ///< By default the translation of "No content".
    std::optional<QString> error;   ///< What goes to the log, such as an `error_report`.
};

/// A message above a read-only text area.
struct PlainErrorText {
    QString message;
    QString content;
};

/// Messages and questions. Any thread may emit them; the main window shows them.
class WidgetSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void show_error_message(const QString& message);
    void show_and_print_error_message(const brackwood::ErrorNotice& notice);
    void show_warning_message(const QString& message);
    void show_info_message(const QString& message);
    void show_plain_error_text(const brackwood::PlainErrorText& text);
    void enable_widget(const QPointer<QWidget>& widget);
    void disable_widget(const QPointer<QWidget>& widget);

    // Emitted on the GUI thread, these two are answered before the emit returns.
    void askyesno(const std::shared_ptr<brackwood::AskForRequest>& request);
    void ask_for_path(const std::shared_ptr<brackwood::SelectPathRequest>& request);
};

/// The rows of the Downloads dialog. Any thread may emit them.
class DownloadSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void started(const QString& task_id, const QString& name);
    void progress(const QString& task_id, const QString& status, double percent);
    void finished(const QString& task_id);
    void failed(const QString& task_id, const QString& error);
    void removed(const QString& task_id);
    void log(const QString& line);
};

/// How managers and workers reach the player without touching a widget.
class WidgetManager : public QObject {
    Q_OBJECT

public:
    /// Emits the request and waits. Absent when nobody answered in time.
    std::optional<bool> ask(const std::shared_ptr<AskForRequest>& request, std::chrono::milliseconds timeout);
    std::optional<QString> ask(const std::shared_ptr<SelectPathRequest>& request, std::chrono::milliseconds timeout);

    WidgetSignal signal{this};
    DownloadSignal download_signal{this};
};

} // namespace brackwood
