#pragma once

#include <QListWidget>

#include <functional>

namespace brackwood {

/// A row of a version list shows a label and carries, under `Qt::UserRole`, the id that a read of the list answers.
/// The plugin interpreter makes the rows as objects of its own row class, so that plugins find the id on them.
using VersionRowMaker = std::function<void(QListWidget* list, int row, const QString& label, const QString& id)>;

void insert_version_row(QListWidget* list, int row, const QString& label, const QString& id);

/// Rows inserted from then on come from `maker`, and those that `lists` hold already are made anew by it, in place.
void set_version_row_maker(VersionRowMaker maker, const QList<QListWidget*>& lists);

} // namespace brackwood
