#include "support/dialog_driver.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <ostream>

namespace brackwood {
namespace {

constexpr std::array URL_SCHEMES{"file", "http", "https"};

template <class Item>
std::string caption(const Item* item)
{
    return item->text().remove('&').toStdString();
}

template <class Item>
Item* with_caption(const QList<Item*>& items, const std::string& text)
{
    const auto found = std::ranges::find(items, text, caption<Item>);
    return found == items.end() ? nullptr : *found;
}

QAbstractButton* standard_button(const QWidget& dialog, QMessageBox::StandardButton button)
{
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(static_cast<QDialogButtonBox::StandardButton>(button)) : nullptr;
}

void send_key(QWidget& widget, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

DialogKind kind_of(const QWidget& widget)
{
    static const std::array<std::pair<const char*, DialogKind>, 4> CLASSES{{{"QMessageBox", DialogKind::Box},
                                                                            {"QInputDialog", DialogKind::Input},
                                                                            {"QFileDialog", DialogKind::File},
                                                                            {"QMenu", DialogKind::Menu}}};
    for (const auto& [name, kind] : CLASSES)
        if (widget.inherits(name))
            return kind;
    return widget.objectName() == "detailDialog" ? DialogKind::Details : DialogKind::Custom;
}

bool is_message(DialogKind kind)
{
    return kind == DialogKind::Box || kind == DialogKind::Details;
}

std::vector<std::string> choices_of(const QWidget& widget)
{
    std::vector<std::string> choices;
    if (const auto* files = qobject_cast<const QFileDialog*>(&widget))
        std::ranges::transform(files->nameFilters(), std::back_inserter(choices), &QString::toStdString);
    else if (kind_of(widget) == DialogKind::Menu)
        std::ranges::transform(widget.actions(), std::back_inserter(choices), caption<QAction>);
    else
        std::ranges::transform(widget.findChildren<QPushButton*>(), std::back_inserter(choices), caption<QPushButton>);
    std::erase(choices, "");
    return choices;
}

ShownDialog describe(const QWidget& widget)
{
    ShownDialog shown;
    shown.kind = kind_of(widget);
    shown.title = widget.windowTitle().toStdString();
    shown.choices = choices_of(widget);
    shown.parent = widget.parentWidget();
    if (const auto* box = qobject_cast<const QMessageBox*>(&widget)) {
        shown.text = box->text().toStdString();
        shown.details = (box->informativeText() + box->detailedText()).toStdString();
        shown.icon = box->icon();
    } else if (const auto* input = qobject_cast<const QInputDialog*>(&widget)) {
        shown.text = input->labelText().toStdString();
        shown.details = input->textValue().toStdString();
    } else if (const auto* files = qobject_cast<const QFileDialog*>(&widget)) {
        shown.details = files->selectedFiles().value(0, files->directory().path()).toStdString();
    } else if (shown.kind == DialogKind::Details) {
        shown.text = widget.findChild<QLabel*>()->text().toStdString();
        shown.details = widget.findChild<QPlainTextEdit*>()->toPlainText().toStdString();
    }
    return shown;
}

void dismiss(QWidget& widget)
{
    const QPointer<QWidget> guard(&widget);
    send_key(widget, Qt::Key_Escape);
    if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
        dialog->reject();
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const ShownDialog& dialog)
{
    return stream << '[' << dialog.title << "] " << dialog.text << ' ' << dialog.details;
}

DialogDriver::DialogDriver()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    qApp->installEventFilter(this);
    for (const char* scheme : URL_SCHEMES)
        QDesktopServices::setUrlHandler(scheme, this, "record_url");
}

DialogDriver::~DialogDriver()
{
    for (const char* scheme : URL_SCHEMES)
        QDesktopServices::unsetUrlHandler(scheme);
}

void DialogDriver::answer(QMessageBox::StandardButton button)
{
    answers_.push_back({[=](QWidget& widget) { return is_message(kind_of(widget)) && standard_button(widget, button); },
                        [=](QWidget& widget) { standard_button(widget, button)->click(); }});
}

void DialogDriver::press(const std::string& text)
{
    const auto fits = [text](QWidget& widget) { return std::ranges::count(choices_of(widget), text) > 0; };
    const auto give = [text](QWidget& widget) {
        auto* menu = qobject_cast<QMenu*>(&widget);
        if (!menu) {
            with_caption(widget.findChildren<QPushButton*>(), text)->click();
        } else if (QAction* entry = with_caption(menu->actions(), text); entry->isEnabled()) {
            // Through the keyboard, so that exec() returns the entry as well.
            menu->setActiveAction(entry);
            send_key(*menu, Qt::Key_Return);
        } else {
            dismiss(*menu);
        }
    };
    answers_.push_back({fits, give});
}

void DialogDriver::enter_text(const std::string& text)
{
    drive<QInputDialog>([text](QInputDialog& dialog) {
        dialog.setTextValue(QString::fromStdString(text));
        dialog.accept();
    });
}

void DialogDriver::choose(const std::vector<std::filesystem::path>& paths)
{
    QStringList names;
    for (const auto& path : paths)
        names << QString::fromStdString(path.string());
    drive<QFileDialog>([names](QFileDialog& dialog) {
        dialog.findChild<QLineEdit*>("fileNameEdit")
            ->setText(names.size() == 1 ? names[0] : '"' + names.join("\" \"") + '"');
        // Not accept(), which would ask before overwriting and refuse a file that is gone.
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
}

ShownDialog DialogDriver::last() const
{
    return shown_.empty() ? ShownDialog{} : shown_.back();
}

std::vector<std::string> DialogDriver::messages() const
{
    std::vector<std::string> texts;
    for (const ShownDialog& dialog : shown_)
        if (is_message(dialog.kind))
            texts.push_back(dialog.text);
    return texts;
}

void DialogDriver::clear()
{
    answers_.clear();
    shown_.clear();
    opened_urls_.clear();
}

bool DialogDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || event->spontaneous())
        return false;
    const auto* dialog = qobject_cast<QDialog*>(watched);
    if ((dialog && dialog->isModal()) || qobject_cast<QMenu*>(watched)) {
        const QPointer<QWidget> widget = static_cast<QWidget*>(watched);
        shown_.push_back(describe(*widget));
        QTimer::singleShot(0, this, [this, widget] {
            if (widget && widget->isVisible())
                respond(*widget);
        });
    }
    return false;
}

void DialogDriver::record_url(const QUrl& url)
{
    opened_urls_.push_back(url);
}

void DialogDriver::respond(QWidget& widget)
{
    const auto found = std::ranges::find_if(answers_, [&](const Answer& answer) { return answer.fits(widget); });
    if (found != answers_.end()) {
        const auto give = found->give;
        answers_.erase(found);
        give(widget);
    } else if (kind_of(widget) != DialogKind::Custom) {
        dismiss(widget);
    }
}

} // namespace brackwood
