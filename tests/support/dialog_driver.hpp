#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <list>
#include <vector>

namespace brackwood {

enum class DialogKind {
    Box,     ///< a QMessageBox
    Details, ///< a message above a long text
    Input,   ///< a QInputDialog
    File,    ///< a QFileDialog
    Menu,
    Custom, ///< any other modal dialog
};

struct ShownDialog {
    DialogKind kind = DialogKind::Custom;
    std::string title;
    std::string text;    ///< the message, or an input dialog's label
    std::string details; ///< the long or informative text, the offered input, or the offered path
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<std::string> choices; ///< buttons, menu entries or name filters, without "&"
    QPointer<QWidget> parent;
};

std::ostream& operator<<(std::ostream& stream, const ShownDialog& dialog);

/// Plays the user in whatever the code under test opens. Answers are queued beforehand; each is used once,
/// by the first dialog that it fits:
///
///     dialogs.answer(QMessageBox::Yes);
///     page.delete_profile();
///     EXPECT_EQ(dialogs.last().title, "Delete Profile");
///
/// A dialog without an answer is dismissed as by Escape, except a Custom one, which stays open for the test.
/// Addresses and folders that would go to the desktop are recorded instead.
class DialogDriver : public QObject {
    Q_OBJECT

public:
    DialogDriver();
    ~DialogDriver() override;

    /// Presses that button of the next box or details dialog that has it.
    void answer(QMessageBox::StandardButton button);
    /// Presses the button, or triggers the menu entry, with that text.
    void press(const std::string& text);
    /// Accepts the next input dialog with that text or item.
    void enter_text(const std::string& text);
    /// Accepts the next file dialog with these files, or this folder.
    void choose(const std::vector<std::filesystem::path>& paths);

    /// Hands the next dialog or menu of that class to `action`, which sees to it that it closes.
    template <class Dialog>
    void drive(std::function<void(Dialog&)> action)
    {
        answers_.push_back({[](QWidget& widget) { return dynamic_cast<Dialog*>(&widget) != nullptr; },
                            [action](QWidget& widget) { action(static_cast<Dialog&>(widget)); }});
    }

    /// Everything shown so far, oldest first.
    const std::vector<ShownDialog>& shown() const { return shown_; }
    /// The newest of them, or an empty record.
    ShownDialog last() const;
    /// The texts of the boxes and details dialogs alone.
    std::vector<std::string> messages() const;
    const std::vector<QUrl>& opened_urls() const { return opened_urls_; }
    std::size_t unused_answers() const { return answers_.size(); }
    void clear();

    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void record_url(const QUrl& url);

private:
    struct Answer {
        std::function<bool(QWidget&)> fits;
        std::function<void(QWidget&)> give;
    };

    void respond(QWidget& widget);

    std::list<Answer> answers_;
    std::vector<ShownDialog> shown_;
    std::vector<QUrl> opened_urls_;
};

} // namespace brackwood
