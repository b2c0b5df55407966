#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/qt/picture.hpp"

#include <QLabel>

namespace brackwood {

/// Shows a profile's icon, and decodes it only once it is on screen: a list may have hundreds of rows.
class ProfileIconLabel : public QLabel {
    Q_OBJECT

public:
    ProfileIconLabel(fs::path icon_dir, int icon_size, QWidget* parent = nullptr);

    /// Takes the `icon` of a profile's record; an empty one gives the default icon.
    void set_icon(std::string value);

    /// Takes the place of any icon that has not been decoded yet.
    void set_pixmap(const QPixmap& pixmap);

    /// What the picture's decoder made of the icon that was set as `serial`.
    void show_decoded(std::uint64_t serial, const PictureResult& decoded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void decode(const std::string& value);
    QPixmap icon_pixmap(const QIcon& icon) const;

    fs::path icon_dir_;
    int icon_size_;
    std::optional<std::string> undecoded_;
    std::uint64_t serial_ = 0; ///< Of the icon last set.
};

} // namespace brackwood
