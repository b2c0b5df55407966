#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

namespace brackwood {

/// Owns a dialog (or a menu) for one scope. Anything can happen while it runs, the deletion of its parent
/// included, which a dialog on the stack would not survive.
template <class Dialog>
class Modal {
public:
    template <class... Args>
    explicit Modal(Args&&... args) : dialog_(new Dialog(std::forward<Args>(args)...))
    {}
    Modal(const Modal&) = delete;
    Modal& operator=(const Modal&) = delete;
    ~Modal() { delete dialog_.data(); }

    /// Runs the dialog. When this gives true, the dialog and its parent still exist.
    bool accepted() { return dialog_->exec() == QDialog::Accepted && !dialog_.isNull(); }

    Dialog* get() const { return dialog_.data(); }
    Dialog* operator->() const { return get(); }
    /// False once the dialog has been deleted with its parent.
    explicit operator bool() const { return !dialog_.isNull(); }

private:
    QPointer<Dialog> dialog_;
};

} // namespace brackwood
