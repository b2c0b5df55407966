#include "pages/accounts/login_dialog.hpp"

#include "core_lib/qt/hack.hpp"
#include "core_lib/qt/widgets.hpp"
#include "pages/gui_app.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTimer>

namespace brackwood {

namespace {

constexpr std::chrono::milliseconds COPIED_NOTICE_TIME{1200};

} // namespace

LoginDialog::LoginDialog(GuiApp& app, QWidget* parent, const QString& code, const QString& error_message)
    : QDialog(parent), title_label(plain_label(app.tr_text("Login Minecraft Account"), TextRole::Title, this)),
      help_label(plain_label(app.tr_text("Copy the code below, then continue in your browser."), this)),
      progress_label(plain_label(app.tr_text("Preparing Microsoft sign-in…"), TextRole::Muted, this)),
      code_edit(new QLineEdit(code, this)), error_label(plain_label({}, TextRole::Error, this)),
      copy_code_button(new QPushButton(app.tr_text("Copy code"), this)),
      open_browser_button(primary_button(app.tr_text("Open browser"), this)), app_(app)
{
    setWindowTitle(app.tr_text("Microsoft Login"));
    setMinimumSize(440, 380);
    resize(440, 420);
    move_window_to_center(this);

    set_up_widgets();
    lay_out();
    set_error_message(error_message);
    connect(copy_code_button, &QPushButton::clicked, this, &LoginDialog::copy_code);
    app.apply_qss("login_dialog.qss", this);
}

QString LoginDialog::code() const
{
    return code_edit->text();
}

void LoginDialog::set_code(const QString& code)
{
    code_edit->setText(code);
}

void LoginDialog::set_progress(int value, const QString& message, bool busy)
{
    progress_label->setText(message + ' ' + (busy ? QString() : QString("(%1%)").arg(value)));
}

void LoginDialog::set_error_message(const QString& message)
{
    error_label->setText(message.trimmed());
    error_label->setVisible(!error_label->text().isEmpty());
    // A service's explanation can be long, and a window does not grow for wrapped text by itself.
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
}

void LoginDialog::set_code_usable(bool usable)
{
    code_usable_ = usable;
    copy_code_button->setEnabled(usable);
    open_browser_button->setEnabled(usable);
}

void LoginDialog::copy_code()
{
    QApplication::clipboard()->setText(code());
    copy_code_button->setText(app_.tr_text("Copied!"));
    copy_code_button->setEnabled(false);
    QTimer::singleShot(COPIED_NOTICE_TIME, this, [this] {
        copy_code_button->setText(app_.tr_text("Copy code"));
        copy_code_button->setEnabled(code_usable_);
    });
}

void LoginDialog::set_up_widgets()
{
    title_label->setObjectName("dialogTitle");
    help_label->setObjectName("helpText");
    progress_label->setObjectName("progressText");
    code_edit->setObjectName("codeEdit");
    error_label->setObjectName("errorMessage");
    copy_code_button->setObjectName("copyCodeButton");
    open_browser_button->setObjectName("openBrowserButton");

    for (auto* label : {help_label, progress_label, error_label})
        label->setWordWrap(true);
    error_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code_edit->setReadOnly(true);
    code_edit->setAlignment(Qt::AlignCenter);
    code_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void LoginDialog::lay_out()
{
    auto* centre = new QVBoxLayout;
    centre->setSpacing(10);
    centre->addWidget(progress_label);
    centre->addWidget(code_edit);
    centre->addWidget(error_label);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(copy_code_button);
    buttons->addWidget(open_browser_button);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(14);
    column->addWidget(title_label);
    column->addWidget(help_label);
    column->addStretch();
    column->addLayout(centre);
    column->addStretch();
    column->addLayout(buttons);
}

} // namespace brackwood
