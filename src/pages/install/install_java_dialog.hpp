#pragma once

#include "manager/game/java_manager.hpp"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace brackwood {

/// Installs and registers one of the vendor's Java runtimes. An installation outlives the dialog.
class InstallJavaDialog : public QDialog {
    Q_OBJECT

public:
    /// With a version document, the component that it requires is chosen at first.
    explicit InstallJavaDialog(App& app, const Json& manifest = {}, QWidget* parent = nullptr);

    void install_selected();

    QLabel* const requirement_label;
    QListWidget* const runtime_list;
    QComboBox* const component_dropdown;
    QLabel* const status_label;
    QPushButton* const install_button;

Q_SIGNALS:
    void runtime_installed(const brackwood::JavaRuntime& runtime);

private:
    void build_layout();
    QString requirement_text() const;
    void refresh_runtime_list();
    void load_components();
    void show_components(std::vector<InstallableJavaRuntime> components, const QString& status);
    void set_busy(bool busy, const QString& status);
    void installed(const JavaRuntime& runtime);

    App& app_;
    const JavaRequirement requirement_;
};

} // namespace brackwood
