#pragma once

#include "core_lib/common/text.hpp"

#include <QFrame>
#include <QPixmap>

namespace brackwood {

/// Covers itself with one picture, centred and cropped.
class ProfileBackgroundFrame : public QFrame {
    Q_OBJECT

public:
    explicit ProfileBackgroundFrame(const fs::path& image_path, QWidget* parent = nullptr);

    /// Takes `default_path` when `path` is empty or names no picture that can be shown, and then says why, in words to
    /// be translated.
    std::optional<std::string> set_background(const fs::path& path, const fs::path& default_path);

    /// Decoded to cover the largest screen, or at its own size if that is smaller; null when no picture could be read.
    const QPixmap& background() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    fs::path image_path_;
    mutable std::optional<QPixmap> background_; ///< Decoded when first needed: the page may never be shown.
    QPixmap cropped_;                           ///< To the frame's size in device pixels; made anew when that changes.
};

} // namespace brackwood
