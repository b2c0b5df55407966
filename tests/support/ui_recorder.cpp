/*
 * Connects to the widget manager's signals and turns what they carry into plain records of
 * messages, questions and downloads. Each receiver runs directly on the emitting thread, under the
 * mutex that the accessors also take, so a test may read while workers emit. Questions take their
 * answers from queues that the test fills beforehand, in the order in which they were filled.
 */
#include "support/ui_recorder.hpp"

#include "core_lib/common/qstring.hpp"
#include "manager/widget/widget_manager.hpp"

namespace brackwood {
namespace {

// An empty queue yields a value-initialised answer: false for a bool, a null string for a path.
template <class Answer>
Answer take_next(std::deque<Answer>& answers)
{
    if (answers.empty())
        return {};
    auto next = answers.front();
    answers.pop_front();
    return next;
}

} // namespace

// The mutex is not recursive, so neither `receive` nor anything it sets off on this thread may
// call the recorder's public methods. `receiver_` is the last member and thus destroyed first,
// which cuts the connections before the lists go.
template <class Sender, class... Args>
void UiRecorder::listen(Sender& sender, void (Sender::*signal)(Args...), auto receive)
{
    const auto locked = [this, receive](Args... args) {
        const std::scoped_lock lock(mutex_);
        receive(args...);
    };
    QObject::connect(&sender, signal, &receiver_, locked, Qt::DirectConnection);
}

UiRecorder::UiRecorder(WidgetManager& widgets)
{
    record_messages(widgets);
    record_questions(widgets);
    record_tasks(widgets);
}

void UiRecorder::answer(bool yes)
{
    const std::scoped_lock lock(mutex_);
    answers_.push_back(yes);
}

void UiRecorder::choose(const fs::path& path)
{
    const std::scoped_lock lock(mutex_);
    paths_.push_back(to_qt(path));
}

void UiRecorder::stop_answering()
{
    const std::scoped_lock lock(mutex_);
    answering_ = false;
}

// Queued answers and the choice to stop answering are kept.
void UiRecorder::clear()
{
    const std::scoped_lock lock(mutex_);
    errors_.clear();
    warnings_.clear();
    infos_.clear();
    questions_.clear();
    tasks_.clear();
}

void UiRecorder::record_messages(WidgetManager& widgets)
{
    const auto into = [](std::vector<std::string>& list) {
        return [&list](const QString& message) { list.push_back(to_std(message)); };
    };
    listen(widgets.signal, &WidgetSignal::show_error_message, into(errors_));
    listen(widgets.signal, &WidgetSignal::show_warning_message, into(warnings_));
    listen(widgets.signal, &WidgetSignal::show_info_message, into(infos_));
    listen(widgets.signal, &WidgetSignal::show_and_print_error_message,
           [this](const ErrorNotice& notice) { errors_.push_back(to_std(notice.message.value_or(""))); });
    listen(widgets.signal, &WidgetSignal::show_plain_error_text,
           [this](const PlainErrorText& text) { errors_.push_back(to_std(text.message + "\n" + text.content)); });
}

void UiRecorder::record_questions(WidgetManager& widgets)
{
    listen(widgets.signal, &WidgetSignal::askyesno, [this](const auto& request) {
        questions_.push_back(
            {to_std(request->title), to_std(request->message), to_std(request->details.value_or(QString()))});
        // Once answering has stopped, queued answers are left where they are.
        if (answering_)
            request->answer(take_next(answers_));
    });
    listen(widgets.signal, &WidgetSignal::ask_for_path, [this](const auto& request) {
        questions_.push_back(
            {to_std(request->title), to_std(request->message), to_std(request->filter.value_or(QString()))});
        if (answering_)
            request->answer(take_next(paths_));
    });
}

void UiRecorder::record_tasks(WidgetManager& widgets)
{
    auto& downloads = widgets.download_signal;
    listen(downloads, &DownloadSignal::started,
           [this](const QString& id, const QString& name) { task(id).name = to_std(name); });
    listen(downloads, &DownloadSignal::progress, [this](const QString& id, const QString& status, double percent) {
        task(id).status = to_std(status);
        task(id).percent = percent;
    });
    listen(downloads, &DownloadSignal::finished, [this](const QString& id) { task(id).finished = true; });
    listen(downloads, &DownloadSignal::failed, [this](const QString& id, const QString& error) {
        task(id).failed = true;
        task(id).error = to_std(error);
    });
    listen(downloads, &DownloadSignal::removed, [this](const QString& id) { task(id).removed = true; });
}

// Makes the row at the first signal that names the id, whichever it is, so progress before a start
// is not lost. An id that returns reuses its row, with the flags it already has. The reference
// holds only until the next row is added, which may move the list.
RecordedTask& UiRecorder::task(const QString& id)
{
    const auto found = std::ranges::find(tasks_, to_std(id), &RecordedTask::id);
    return found != tasks_.end() ? *found : tasks_.emplace_back(RecordedTask{.id = to_std(id)});
}

} // namespace brackwood
