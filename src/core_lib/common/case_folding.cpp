#include "core_lib/common/case_folding.hpp"

#include "core_lib/common/qstring.hpp"

#include <QList>

namespace brackwood {
namespace {

qsizetype letters(const QString& text)
{
    return text.toUcs4().size();
}

/// Qt folds each letter to a single one, which is Unicode's simple folding: "ß" stays "ß". The letters that full
/// folding turns into several are those whose full upper case in Qt is several ("ß" to "SS", "ﬁ" to "FI", and "ẞ" by
/// way of "ß"), and "İ", whose lower case is "i" with a combining dot. Upper-casing every letter would also join
/// letters that fold apart: "ı" would become "I" and so "i".
QString fold_letter(char32_t letter)
{
    const QString original = QStringView(QChar::fromUcs4(letter)).toString();
    const QString simple = original.toCaseFolded();
    if (const QString upper = simple.toUpper(); letters(upper) > 1)
        return upper.toCaseFolded();
    if (const QString lower = original.toLower(); letters(lower) > 1)
        return lower.toCaseFolded();
    return simple;
}

} // namespace

std::string fold_case(std::string_view text)
{
    // Qt drops the mark at the start of what it decodes, but it is a character of the text, which folds to itself.
    if (text.starts_with(BYTE_ORDER_MARK))
        return std::string(BYTE_ORDER_MARK) + fold_case(text.substr(BYTE_ORDER_MARK.size()));
    QString folded;
    folded.reserve(static_cast<qsizetype>(text.size()));
    for (const char32_t letter : to_qt(text).toUcs4())
        folded += letter < 0x80 ? QString(QChar(letter).toLower()) : fold_letter(letter);
    return to_std(folded);
}

} // namespace brackwood
