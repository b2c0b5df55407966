#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brackwood {

class GuiApp;

/// Shows a sign-in's code, progress and failure. Every text that it is given is shown as plain text.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit LoginDialog(GuiApp& app, QWidget* parent = nullptr, const QString& code = {},
                         const QString& error_message = {});

    QString code() const;
    void set_code(const QString& code);
    /// A busy step has no percentage.
    void set_progress(int value, const QString& message, bool busy = false);
    /// A blank message hides the line.
    void set_error_message(const QString& message);
    /// The two buttons are of use only while the code is good.
    void set_code_usable(bool usable);
    void copy_code();

    QLabel* const title_label;
    QLabel* const help_label;
    QLabel* const progress_label;
    QLineEdit* const code_edit;
    QLabel* const error_label;
    QPushButton* const copy_code_button;
    QPushButton* const open_browser_button;

private:
    void set_up_widgets();
    void lay_out();

    GuiApp& app_;
    bool code_usable_ = true;
};

} // namespace brackwood
