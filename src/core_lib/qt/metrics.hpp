#pragma once

/// The one scale for margins, gaps and icons, in logical pixels.
namespace brackwood::metrics {

inline constexpr int SPACE_XS = 4;  ///< between the lines of one item
inline constexpr int SPACE_S = 8;   ///< between related controls
inline constexpr int SPACE_M = 12;  ///< between groups; inside a card
inline constexpr int SPACE_L = 16;  ///< around a page or a dialog
inline constexpr int SPACE_XL = 24; ///< between sections

inline constexpr int ICON_S = 16;
inline constexpr int ICON_M = 24;
inline constexpr int ICON_L = 32;
inline constexpr int ICON_XL = 64;

} // namespace brackwood::metrics
