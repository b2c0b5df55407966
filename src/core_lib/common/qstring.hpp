#pragma once

#include "core_lib/common/text.hpp"

#include <QString>

namespace brackwood {

inline QString to_qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString to_qt(const std::same_as<fs::path> auto& path)
{
    return to_qt(path.string());
}

inline std::string to_std(const QString& text)
{
    return text.toStdString();
}

inline fs::path to_path(const QString& text)
{
    return to_std(text);
}

} // namespace brackwood

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    auto format(const QString& text, format_context& context) const
    {
        return formatter<std::string_view>::format(text.toStdString(), context);
    }
};
