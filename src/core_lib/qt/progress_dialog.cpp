/*
 * Shows running tasks as rows in a scrolling dialog, found by a linear search on the task id.
 * Updates and failures go through ensure_row(), so they may arrive before add_task(), whereas
 * finishing or removing an unknown id does nothing. When finish_task() leaves every listed row
 * finished, it starts a one-shot countdown whose end empties and hides the dialog; listing a new
 * task stops it.
 */
#include "core_lib/qt/progress_dialog.hpp"

#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"

#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brackwood {
namespace {

constexpr std::chrono::milliseconds CLOSE_DELAY{600};

} // namespace

ProgressRow::ProgressRow(const QString& name, QWidget* parent)
    : QWidget(parent), name_label(plain_label(name, this)), status_label(plain_label("Preparing...", this)),
      progress_bar(new QProgressBar(this))
{
    setObjectName("progressRow");
    // A plain QWidget subclass does not paint a style sheet's background without this.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    name_label->setObjectName("progressName");
    status_label->setObjectName("progressStatus");
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_S, metrics::SPACE_XS);
    for (QLabel* label : {name_label, status_label}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    layout->addWidget(progress_bar);
}

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent), scroll_area(new QScrollArea(this)), download_widget(new QWidget(scroll_area)),
      download_layout(new QVBoxLayout(download_widget)), close_button(new QPushButton("Close", this)),
      close_timer(new QTimer(this))
{
    setWindowTitle("Downloads");
    resize(500, 300);
    setMinimumSize(360, 220);

    set_spacing(download_layout, metrics::SPACE_XS, metrics::SPACE_S);
    download_layout->setAlignment(Qt::AlignTop);
    scroll_area->setWidgetResizable(true);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area->setWidget(download_widget);

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_S, metrics::SPACE_S);
    layout->addWidget(scroll_area, 1);
    layout->addWidget(close_button, 0, Qt::AlignRight);

    close_timer->setSingleShot(true);
    connect(close_timer, &QTimer::timeout, this, &ProgressDialog::cleanup);
    // Closing only hides: the rows stay, and the next new task shows the dialog again.
    connect(close_button, &QPushButton::clicked, this, &QDialog::hide);
}

ProgressRow* ProgressDialog::row(const QString& task_id) const
{
    const auto found = std::ranges::find(rows_, task_id, &Rows::value_type::first);
    return found == rows_.end() ? nullptr : found->second;
}

bool ProgressDialog::all_tasks_finished() const
{
    // all_of() is true of an empty list, which has finished nothing.
    return !rows_.empty() && std::ranges::all_of(rows_, [](const auto& entry) { return entry.second->finished; });
}

void ProgressDialog::cleanup()
{
    // Walks a copy, since remove_task() erases from `rows_` and would invalidate the loop's
    // iterators.
    for (const auto& entry : Rows(rows_))
        remove_task(entry.first);
    hide();
}

void ProgressDialog::add_task(const QString& task_id, const QString& name)
{
    // A known id changes nothing, so later updates do not reopen a dialog that was closed.
    if (row(task_id))
        return;
    // A countdown that ran on would sweep the new row away with the finished ones.
    close_timer->stop();
    rows_.emplace_back(task_id, new ProgressRow(name, download_widget));
    download_layout->addWidget(rows_.back().second);
    show();
}

void ProgressDialog::update_task(const QString& task_id, const QString& status, double percent)
{
    // Comes before the check of the number, so even a NaN lists the task.
    const ProgressRow& task = ensure_row(task_id);
    if (!std::isfinite(percent))
        return;
    task.status_label->setText(status);
    // Clamped before the cast, which is undefined for a double that int cannot hold: 150.0 gives
    // 100 and -3.0 gives 0.
    task.progress_bar->setValue(static_cast<int>(std::clamp(std::nearbyint(percent), 0.0, 100.0)));
}

void ProgressDialog::finish_task(const QString& task_id)
{
    ProgressRow* task = row(task_id);
    if (!task)
        return;
    task->status_label->setText("Completed");
    task->progress_bar->setValue(100);
    task->finished = true;
    if (all_tasks_finished())
        close_timer->start(CLOSE_DELAY);
}

void ProgressDialog::fail_task(const QString& task_id, const QString& error)
{
    // `finished` is left alone, so a task that fails before finishing holds off the countdown
    // while its row is listed.
    ProgressRow& task = ensure_row(task_id);
    task.status_label->setText("Failed: " + error);
    set_style_property(task.progress_bar, "failed", true);
    // Only the layout's order changes, with the latest failure on top; `rows_` keeps the order of
    // arrival.
    download_layout->removeWidget(&task);
    download_layout->insertWidget(0, &task);
}

void ProgressDialog::remove_task(const QString& task_id)
{
    ProgressRow* task = row(task_id);
    if (!task)
        return;
    // Matched by pointer, as `task_id` may refer to a string inside `rows_` that erasing moves.
    std::erase_if(rows_, [task](const auto& entry) { return entry.second == task; });
    download_layout->removeWidget(task);
    task->setParent(nullptr);
    task->deleteLater();
    // Without a parent the row would be nobody's if the event loop ended first.
    connect(this, &QObject::destroyed, task, [task] { delete task; });
}

ProgressRow& ProgressDialog::ensure_row(const QString& task_id)
{
    add_task(task_id, task_id);
    // Never null here, because add_task() has just listed any id that was missing, with the id as
    // its name.
    return *row(task_id);
}

} // namespace brackwood
