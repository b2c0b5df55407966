#pragma once

#include <QDialog>

#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace brackwood {

class ProgressRow : public QWidget {
    Q_OBJECT

public:
    explicit ProgressRow(const QString& name, QWidget* parent = nullptr);

    QLabel* const name_label;
    QLabel* const status_label;
    QProgressBar* const progress_bar;
    bool finished = false;
};

/// The Downloads dialog: a row for each task. It shows itself for a new task, keeps failed ones at the top,
/// and clears and hides itself shortly after the last one has finished.
class ProgressDialog : public QDialog {
    Q_OBJECT

public:
    /// Task ids with their rows, in the order of their arrival.
    using Rows = std::vector<std::pair<QString, ProgressRow*>>;

    explicit ProgressDialog(QWidget* parent = nullptr);

    const Rows& rows() const { return rows_; }
    /// Null for a task that is not listed.
    ProgressRow* row(const QString& task_id) const;
    bool all_tasks_finished() const;
    void cleanup();

    QScrollArea* const scroll_area;
    QWidget* const download_widget;
    QVBoxLayout* const download_layout;
    QPushButton* const close_button;
    QTimer* const close_timer;

public Q_SLOTS:
    void add_task(const QString& task_id, const QString& name);
    void update_task(const QString& task_id, const QString& status, double percent);
    void finish_task(const QString& task_id);
    void fail_task(const QString& task_id, const QString& error);
    void remove_task(const QString& task_id);

private:
    ProgressRow& ensure_row(const QString& task_id);

    Rows rows_;
};

} // namespace brackwood
