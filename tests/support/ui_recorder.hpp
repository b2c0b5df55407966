#pragma once

#include <QObject>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace brackwood {

class WidgetManager;

struct RecordedQuestion {
    std::string title;
    std::string message;
    std::string details; ///< Of a request for a path, its filter.
};

struct RecordedTask {
    std::string id;
    std::string name;
    std::string status;
    double percent = 0;
    bool finished = false;
    bool failed = false;
    bool removed = false;
    std::string error;
};

/// Takes the main window's place at the widget manager. It notes and answers everything at once, on the thread that
/// emits, so it needs no event loop.
class UiRecorder {
public:
    explicit UiRecorder(WidgetManager& widgets);

    /// Queues the answer to one question. Without one, a question gets No and a request for a path is cancelled.
    void answer(bool yes);
    void choose(const std::filesystem::path& path);
    /// Questions are still noted, but left for another receiver or for their time-out.
    void stop_answering();

    /// Every kind of error box: its message, then on a new line its long text if it has one.
    std::vector<std::string> errors() const { return copy(errors_); }
    std::vector<std::string> warnings() const { return copy(warnings_); }
    std::vector<std::string> infos() const { return copy(infos_); }
    std::vector<RecordedQuestion> questions() const { return copy(questions_); }
    /// The rows that the Downloads dialog would have, in the order of their start.
    std::vector<RecordedTask> tasks() const { return copy(tasks_); }
    void clear();

private:
    template <class Item>
    std::vector<Item> copy(const std::vector<Item>& items) const
    {
        const std::scoped_lock lock(mutex_);
        return items;
    }

    template <class Sender, class... Args>
    void listen(Sender& sender, void (Sender::*signal)(Args...), auto receive);
    void record_messages(WidgetManager& widgets);
    void record_questions(WidgetManager& widgets);
    void record_tasks(WidgetManager& widgets);
    RecordedTask& task(const QString& id);

    mutable std::mutex mutex_;
    std::vector<std::string> errors_;
    std::vector<std::string> warnings_;
    std::vector<std::string> infos_;
    std::vector<RecordedQuestion> questions_;
    std::vector<RecordedTask> tasks_;
    std::deque<bool> answers_;
    std::deque<QString> paths_;
    bool answering_ = true;
    QObject receiver_;
};

} // namespace brackwood
