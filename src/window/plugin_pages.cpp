#include "window/plugin_pages.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/hack.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "pages/gui_app.hpp"
#include "window/home_page.hpp"
#include "window/main_window.hpp"

#include <QStackedWidget>

#include <ranges>

namespace brackwood {

std::function<void()> PluginPages::add_page(const QString& button_id, const QString& title, QWidget* page,
                                            const QIcon& icon)
{
    check_is_new(page, "Page is already registered");
    const QPointer<PageButton> button = window_.toolbar->add_button(button_id, title, icon);
    window_.central->addWidget(page);
    // In the order of the plugins, which a start and a reload enable in turn, whatever order the player chose.
    const auto rank = rank_of_enabling_plugin();
    std::erase_if(page_buttons_, [](const RankedButton& placed) { return !placed.button; });
    const auto later =
        std::ranges::find_if(page_buttons_, [&](const RankedButton& placed) { return placed.rank > rank; });
    window_.toolbar->insert_before_spacer(button, later == page_buttons_.end() ? nullptr : later->button.data());
    page_buttons_.insert(later, {button, rank});
    window_.bind_page_button(button, page);
    window_.toolbar->update_all();
    return make_undo(page, [this, button](QWidget* leaving) { withdraw_page(leaving, button); });
}

std::function<void()> PluginPages::replace_home_page(QWidget* page)
{
    check_is_new(page, "Homepage must be a new widget.");
    const bool at_home = window_.central->currentWidget() == home_page();
    window_.central->addWidget(page);
    home_pages_.emplace_back(page);
    auto restore = make_undo(page, [this](QWidget* leaving) { withdraw_home_page(leaving); });
    if (at_home)
        window_.central->setCurrentWidget(page);
    return restore;
}

QWidget* PluginPages::home_page() const
{
    for (const auto& page : home_pages_ | std::views::reverse) {
        if (page)
            return page;
    }
    return window_.built_in_home_page;
}

/// Past every plugin for a page that arrives while none is being enabled.
std::size_t PluginPages::rank_of_enabling_plugin() const
{
    const auto plugins = window_.app().plugin_manager().plugins();
    const auto enabling = std::ranges::find_if(plugins, [](const auto& plugin) { return plugin->is_changing_state(); });
    return static_cast<std::size_t>(enabling - plugins.begin());
}

void PluginPages::check_is_new(QWidget* page, const char* refusal) const
{
    if (!page)
        throw TypeError("Page must be a QWidget");
    if (window_.central->indexOf(page) >= 0)
        throw ValueError(refusal);
}

/// `withdraw` runs once: with the page on the undo, or with null after the plugin has deleted the page.
std::function<void()> PluginPages::make_undo(QWidget* page, std::function<void(QWidget* page)> withdraw)
{
    auto undo = [self = QPointer(this), page = QPointer(page), withdraw = std::move(withdraw),
                 removed = std::make_shared<bool>(false)] {
        check_plugin_gui_thread();
        if (!self || std::exchange(*removed, true))
            return;
        withdraw(page);
        if (page) {
            self->window_.central->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    };
    // Queued, because the stack still holds a page while it is being destroyed.
    connect(
        page, &QObject::destroyed, this, [undo] { guarded(undo); }, Qt::QueuedConnection);
    return undo;
}

void PluginPages::withdraw_page(QWidget* page, const QPointer<PageButton>& button)
{
    if (page ? window_.central->currentWidget() == page : button && button->isChecked())
        window_.set_current_page(home_page(), window_.home_button);
    std::erase_if(page_buttons_, [&](const RankedButton& placed) { return placed.button == button; });
    if (button)
        window_.toolbar->remove_button(button);
}

void PluginPages::withdraw_home_page(QWidget* page)
{
    std::erase(home_pages_, page);
    if (page ? window_.central->currentWidget() == page : window_.home_button->isChecked())
        window_.central->setCurrentWidget(home_page());
}

} // namespace brackwood
