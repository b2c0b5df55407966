#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/picture.hpp"

#include <QFrame>
#include <QPixmap>

namespace brackwood {

/// Covers itself with one picture, centred and cropped.
class ProfileBackgroundFrame : public QFrame {
    Q_OBJECT

public:
    using OnRefused = std::function<void(const std::string& reason)>;

    explicit ProfileBackgroundFrame(const fs::path& image_path, QWidget* parent = nullptr);

    /// Takes `default_path` when `path` is empty or names no picture that can be shown, and then says why, in words to
    /// be translated. Waits for the picture's decoder.
    std::optional<std::string> set_background(const fs::path& path, const fs::path& default_path);

    /// The same without waiting: what is shown stays until the picture is decoded, and `on_refused` is told why, on
    /// this thread, when it cannot be shown. A newer load supersedes this one.
    void load_background(const fs::path& path, const fs::path& default_path, OnRefused on_refused);

    /// Decoded to cover the largest screen, or at its own size if that is smaller; null when no picture could be read.
    const QPixmap& background() const;

Q_SIGNALS:
    /// A background that `load_background` asked for is shown, or the default in its place.
    void background_loaded();
    /// Another background is shown, by either way of asking for one; `as_asked` unless it is the default in the place
    /// of one that cannot be shown.
    void background_changed(bool as_asked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> show_decoded(const PictureResult& result, const fs::path& path,
                                            const fs::path& default_path);

    fs::path image_path_;
    mutable std::optional<QPixmap> background_; ///< Decoded when first needed: the page may never be shown.
    QPixmap cropped_;                           ///< To the frame's size in device pixels; made anew when that changes.
    LatestLoad load_{this};
};

} // namespace brackwood
