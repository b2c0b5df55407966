#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace brackwood {

class LauncherMainWindow;
class PageButton;

/// The pages and home pages that plugins have put into the main window. A plugin may delete its own widget at any
/// time, which counts as the undo; an undo function may also outlive the window.
class PluginPages : public QObject {
public:
    explicit PluginPages(LauncherMainWindow& window) : window_(window) {}

    std::function<void()> add_page(const QString& button_id, const QString& title, QWidget* page, const QIcon& icon);
    std::function<void()> replace_home_page(QWidget* page);
    QWidget* home_page() const;

private:
    void check_is_new(QWidget* page, const char* refusal) const;
    std::function<void()> make_undo(QWidget* page, std::function<void(QWidget* page)> withdraw);
    void withdraw_page(QWidget* page, const QPointer<PageButton>& button);
    void withdraw_home_page(QWidget* page);
    std::size_t rank_of_enabling_plugin() const;

    /// A page's button, and where its plugin stands among the plugins.
    struct RankedButton {
        QPointer<PageButton> button;
        std::size_t rank;
    };

    LauncherMainWindow& window_;
    std::vector<QPointer<QWidget>> home_pages_;
    std::vector<RankedButton> page_buttons_; ///< In their order on the bar.
};

} // namespace brackwood
