#pragma once

#include <QIcon>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <optional>
#include <vector>

class QStyleOptionToolButton;
class QTimer;

namespace brackwood {

/// One button of the page bar; checking it unchecks the others.
class PageButton : public QToolButton {
    Q_OBJECT

public:
    explicit PageButton(QString button_id, QWidget* parent = nullptr);

    const QString& button_id() const { return button_id_; }
    QWidget* page() const { return page_; }
    void set_page(QWidget* page) { page_ = page; }

    /// Shows `title` set off from the icon by a blank.
    void set_title(const QString& title);
    /// Breaks the title into lines as wide as a button without an icon, which the bar does not widen for it.
    void wrap_title(bool wrapped);
    bool wraps_title() const { return wraps_title_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The text as it is drawn; `text()` stays the title, which plugins and the tool tip read.
    QString shown_text(const QStyleOptionToolButton& option) const;

    QString button_id_;
    QPointer<QWidget> page_;
    bool wraps_title_ = false;
};

/// `text` in lines of at most `width` pixels, broken between words, and within a word only where it is wider alone.
QString wrapped_text(const QString& text, const QFont& font, int width);

/// The page bar: a tool bar of page buttons that the user can drag to any side of the window.
class ToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit ToolBar(QWidget* parent = nullptr);

    /// Creates and records a button, which the caller then places.
    /// Throws `ValueError` for an id that is blank or taken.
    PageButton* add_button(const QString& button_id, const QString& text = {}, const QIcon& icon = {});
    void remove_button(PageButton* button);

    /// Places the stretch that pushes whatever is placed after it to the far end of the bar.
    void place_spacer();
    /// Places the button just before `next`, which stands before the spacer, or else just before the spacer.
    void insert_before_spacer(PageButton* button, PageButton* next = nullptr);
    QWidget* spacer() const { return spacer_; }

    /// Placed or not, in the order of their creation.
    std::vector<PageButton*> buttons() const;
    PageButton* find_button(const QString& button_id) const;
    bool is_button_id_exist(const QString& button_id) const;
    /// Clicks the button and gives it the focus; an unknown id does nothing.
    void focus_button(const QString& button_id);

    /// Sizes the buttons for the bar's orientation and room, and refreshes their tool tips. A button shows its
    /// whole title, or its icon alone with the title as its tool tip; one that does not fit at all waits behind the
    /// bar's extension.
    void update_all();

Q_SIGNALS:
    /// Emitted once for a burst of moves, after they have been handled.
    void position_changed();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// What decides how the buttons are shown.
    struct Layout {
        struct Item {
            QWidget* widget;
            QString text;
            bool without_icon;
            int width = 0; ///< Of any other widget, whose width the bar does not set.
            bool operator==(const Item&) const = default;
        };
        Qt::Orientation orientation;
        int length; ///< Of a horizontal bar, whose room decides whether the words fit.
        std::vector<Item> items;
        bool operator==(const Layout&) const = default;
    };

    Layout current_layout() const;
    /// Fits the buttons again when what decides their look has changed since they were last fitted.
    void refit();
    void update_widget_size(Qt::Orientation orientation);

    QWidget* spacer_;
    QAction* spacer_action_ = nullptr;
    QTimer* position_timer_;
    std::vector<QPointer<PageButton>> buttons_; ///< Guarded, because a plugin can delete its own.
    std::optional<Layout> fitted_;
};

} // namespace brackwood
