#pragma once

#include "core_lib/common/qstring.hpp"

#include <QComboBox>
#include <QListWidget>

// An entry of a list of versions carries its id beside its label, which may be translated. These answer the current
// entry's id, or an empty text when nothing is selected.

namespace brackwood {

inline std::string selected_value(const QComboBox* dropdown)
{
    const auto id = dropdown->currentData();
    return to_std(id.isValid() ? id.toString() : dropdown->currentText());
}

inline std::string selected_value(const QListWidget* list)
{
    return list->currentItem() ? to_std(list->currentItem()->data(Qt::UserRole).toString()) : std::string();
}

} // namespace brackwood
