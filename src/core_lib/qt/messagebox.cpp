/*
 * Builds and runs message boxes in two forms. The short ones go through `ask`, which fills a
 * `QMessageBox` with `set_up`; the ones with a long text go through `run_detail_dialog`, which
 * lays out a dialog by hand. Both hold their dialog in a `Modal` and block until it closes, so the
 * parent may be gone when they return. `create_messagebox` alone neither runs its box nor deletes
 * it.
 */
#include "core_lib/qt/messagebox.hpp"

#include "core_lib/qt/modal.hpp"
#include "core_lib/qt/widgets.hpp"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brackwood::messagebox {
namespace {

void set_up(QMessageBox& box, const QString& title, const QString& message, QMessageBox::Icon icon,
            QMessageBox::StandardButtons buttons)
{
    // Otherwise Qt guesses the format, and a message that looks like HTML would be rendered as
    // such.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(title);
    box.setText(message);
    box.setIcon(icon);
    box.setStandardButtons(buttons);
}

bool run_detail_dialog(QWidget* parent, const QString& title, const QString& message, const QString& content,
                       QDialogButtonBox::StandardButtons standard_buttons, const DetailAction* action = nullptr,
                       const Opened& opened = {})
{
    Modal<QDialog> dialog(parent);
    dialog->setObjectName("detailDialog");
    dialog->setWindowTitle(title);
    dialog->resize(720, 420);

    auto* label = plain_label(message);
    label->setWordWrap(true);

    auto* details_box = new QPlainTextEdit;
    details_box->setReadOnly(true);
    details_box->setPlainText(content);
    details_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* buttons = new QDialogButtonBox(standard_buttons);
    // OK and Yes arrive as accepted, No as rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    if (action) {
        // The action role emits neither accepted nor rejected, so a click leaves the dialog open.
        auto* button = buttons->addButton(action->text, QDialogButtonBox::ActionRole);
        QObject::connect(button, &QPushButton::clicked, dialog.get(),
                         [act = action->act, shown = dialog.get()] { act(*shown); });
    }

    // The widgets above were made without a parent; adding them to the dialog's layout makes the
    // dialog their owner.
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(label);
    // The stretch gives all spare height to the long text.
    layout->addWidget(details_box, 1);
    layout->addWidget(buttons);
    // Called once the layout is complete and before the dialog blocks, the last chance to hand it
    // out.
    if (opened)
        opened(*dialog.get());
    return dialog.accepted();
}

} // namespace

QMessageBox* create_messagebox(QWidget* parent, const QString& title, const QString& message, QMessageBox::Icon icon,
                               QMessageBox::StandardButtons button)
{
    auto* box = new QMessageBox(parent);
    set_up(*box, title, message, icon, button);
    return box;
}

void error(QWidget* parent, const QString& title, const QString& message, QMessageBox::StandardButtons button)
{
    // The answer is dropped, so a box destroyed early looks the same as one that was closed.
    ask(parent, title, message, {.icon = QMessageBox::Critical, .buttons = button});
}

void info(QWidget* parent, const QString& title, const QString& message, QMessageBox::StandardButtons button)
{
    ask(parent, title, message, {.icon = QMessageBox::Information, .buttons = button});
}

void warning(QWidget* parent, const QString& title, const QString& message, QMessageBox::StandardButtons button)
{
    ask(parent, title, message, {.icon = QMessageBox::Warning, .buttons = button});
}

QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& message,
                                const AskOptions& options)
{
    const Modal<QMessageBox> box(parent);
    set_up(*box.get(), title, message, options.icon, options.buttons);
    // Must follow `set_up`, since the button has to be in the box already. With `NoButton` Qt
    // picks the default itself.
    box->setDefaultButton(options.default_button);
    if (options.opened)
        options.opened(*box.get());
    box->exec();
    // The box is tested first because its parent may have been deleted during `exec`, taking the
    // box with it.
    return box ? box->standardButton(box->clickedButton()) : QMessageBox::NoButton;
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& message, const AskOptions& options)
{
    // No, a box closed otherwise and a destroyed box all give false. `options.buttons` has to
    // contain Yes for true to be possible.
    return ask(parent, title, message, options) == QMessageBox::Yes;
}

void error_with_plain_text(QWidget* parent, const QString& title, const QString& message, const QString& content)
{
    run_detail_dialog(parent, title, message, content, QDialogButtonBox::Ok);
}

void error_with_plain_text_and_action(QWidget* parent, const QString& title, const QString& message,
                                      const QString& content, const DetailAction& action)
{
    run_detail_dialog(parent, title, message, content, QDialogButtonBox::Ok, &action);
}

bool ask_yes_no_with_plain_text(QWidget* parent, const QString& title, const QString& message, const QString& content,
                                const Opened& opened)
{
    return run_detail_dialog(parent, title, message, content, QDialogButtonBox::Yes | QDialogButtonBox::No, nullptr,
                             opened);
}

} // namespace brackwood::messagebox
