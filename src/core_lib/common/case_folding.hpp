#pragma once

#include <string>
#include <string_view>

namespace brackwood {

/// The text under Unicode's full case folding, as Python's `str.casefold` gives it: "Straße" and "STRASSE" both fold to
/// "strasse", while "Kırmızı" keeps its dotless "ı" and so stays apart from "kirmizi". Folded texts compare by code
/// point, since UTF-8 keeps that order.
std::string fold_case(std::string_view text);

} // namespace brackwood
