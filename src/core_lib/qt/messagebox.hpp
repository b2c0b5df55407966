#pragma once

#include <QMessageBox>

#include <functional>

/// Modal boxes. They show every text as plain text, translate nothing, and survive the deletion of their parent.
namespace brackwood::messagebox {

/// The box is not shown yet. It belongs to its parent, or without one to the caller.
QMessageBox* create_messagebox(QWidget* parent, const QString& title, const QString& message,
                               QMessageBox::Icon icon = QMessageBox::Information,
                               QMessageBox::StandardButtons button = QMessageBox::Ok);

void error(QWidget* parent, const QString& title, const QString& message,
           QMessageBox::StandardButtons button = QMessageBox::Ok);
void info(QWidget* parent, const QString& title, const QString& message,
          QMessageBox::StandardButtons button = QMessageBox::Ok);
void warning(QWidget* parent, const QString& title, const QString& message,
             QMessageBox::StandardButtons button = QMessageBox::Ok);

/// Is given the box before it runs, for whoever may have to close it early.
using Opened = std::function<void(QDialog& box)>;

struct AskOptions {
    QMessageBox::Icon icon = QMessageBox::Question;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    Opened opened;
};

/// The button that closed the box; NoButton when the box was destroyed instead.
QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& message,
                                const AskOptions& options = {});

/// True only for Yes, in which case the parent still exists.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& message, const AskOptions& options = {});

/// A message above a long text that scrolls.
void error_with_plain_text(QWidget* parent, const QString& title, const QString& message, const QString& content);

/// A button beside OK that does its work with the dialog open, over which it may open boxes of its own.
struct DetailAction {
    QString text;
    std::function<void(QWidget& dialog)> act;
};

/// `error_with_plain_text` with one more button.
void error_with_plain_text_and_action(QWidget* parent, const QString& title, const QString& message,
                                      const QString& content, const DetailAction& action);

bool ask_yes_no_with_plain_text(QWidget* parent, const QString& title, const QString& message, const QString& content,
                                const Opened& opened = {});

} // namespace brackwood::messagebox
