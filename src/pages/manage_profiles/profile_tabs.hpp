#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>

namespace brackwood {

class App;

/// The editor's tab, which always comes first, and those of plugins. Each is known by its untranslated name.
class ProfileTabs : public QTabWidget {
    Q_OBJECT

public:
    ProfileTabs(App& app, QScrollArea* settings_page, QWidget* parent = nullptr);

    /// Takes the page. Throws `ValueError` when it refuses.
    void add_page(const QString& name, QScrollArea* page);

    /// Destroys the page. False when no page has that name.
    bool remove_page(const QString& name);

    /// Null when no page has that name.
    QScrollArea* page_named(const QString& name) const;

    void retranslate();

private:
    struct Tab {
        QString name;
        QPointer<QScrollArea> page; ///< A plugin may delete its page, which frees the name.
    };

    App& app_;
    std::vector<Tab> tabs_;
};

} // namespace brackwood
