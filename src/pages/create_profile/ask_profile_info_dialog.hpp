#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brackwood {

class App;

/// Asks for a new profile's name, and whether it gets a game directory of its own. OK needs a name.
class AskProfileInfoDialog : public QDialog {
    Q_OBJECT

public:
    AskProfileInfoDialog(const App& app, const QString& title, const QString& default_profile_name,
                         QWidget* parent = nullptr);

    QLabel* const profile_name_label;
    QLineEdit* const profile_name_input;
    QCheckBox* const use_profile_isolation;
};

} // namespace brackwood
