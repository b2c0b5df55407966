#pragma once

#include <QWidget>

class QLabel;

namespace brackwood {

class GuiApp;

/// The built-in home page: a picture above a few lines about the launcher.
class HomePage : public QWidget {
    Q_OBJECT

public:
    explicit HomePage(GuiApp& app, QWidget* parent = nullptr);

    void retranslate_ui();

    QLabel* const icon_label;
    QLabel* const dev_info_box;
    QLabel* const dev_info_2;
    QLabel* const version_label;
    QLabel* const repo_url_label;

protected:
    void changeEvent(QEvent* event) override;

private:
    void show_picture();
    void show_link();

    GuiApp& app_;
};

} // namespace brackwood
