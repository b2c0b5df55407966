#include "pages/create_profile/version_rows.hpp"

#include "manager/app.hpp"

#include <QSignalBlocker>

#include <memory>

namespace brackwood {
namespace {

void insert_plain_row(QListWidget* list, int row, const QString& label, const QString& id)
{
    auto* item = new QListWidgetItem(label);
    item->setData(Qt::UserRole, id);
    list->insertItem(row, item);
}

VersionRowMaker& row_maker()
{
    static auto* const maker = new VersionRowMaker(&insert_plain_row);
    return *maker;
}

} // namespace

void insert_version_row(QListWidget* list, int row, const QString& label, const QString& id)
{
    const auto before = list->count();
    try {
        row_maker()(list, row, label, id);
    } catch (const std::exception&) {
        App::logger.exception("Unable to make a version row");
    }
    // A row of the plain kind still lets the player choose the version.
    if (list->count() == before)
        insert_plain_row(list, row, label, id);
}

void set_version_row_maker(VersionRowMaker maker, const QList<QListWidget*>& lists)
{
    row_maker() = std::move(maker);
    for (auto* list : lists) {
        // The player sees the same list, with the same row selected, so nothing has changed for whoever follows it.
        const QSignalBlocker blocker(list);
        const auto current = list->currentRow();
        for (int row = 0; row < list->count(); ++row) {
            const std::unique_ptr<QListWidgetItem> old(list->takeItem(row));
            insert_version_row(list, row, old->text(), old->data(Qt::UserRole).toString());
        }
        list->setCurrentRow(current);
    }
}

} // namespace brackwood
