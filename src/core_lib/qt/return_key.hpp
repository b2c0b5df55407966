#pragma once

#include <QObject>

namespace brackwood {

/// Makes Return and Enter press the push or tool button that has the keyboard focus, as Space does. Qt gives them
/// that meaning only in dialogs, so on a page they did nothing at all. Installed on the application, it reaches every
/// window; check boxes keep Qt's meaning, in which Return accepts the dialog that holds them.
class ReturnPressesButtons : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace brackwood
