#pragma once

#include "support/sandbox.hpp"

#include <QColor>
#include <QSize>
#include <gtest/gtest.h>

namespace brackwood {

/// A fixture with a folder for the pictures that its tests write.
class PictureFolder : public ::testing::Test {
protected:
    /// A picture of one colour, as `format` stores it.
    fs::path picture(const std::string& name, QSize size, QColor color = Qt::red, const char* format = "PNG") const;

    TempDir folder;
};

/// The PNG with `times` chunks of that type and data after its header, as valid as the picture was.
std::string with_chunks(std::string png, std::string_view type, std::string_view data, int times = 1);

/// An icon of 128 px a side, whose header shows it cheap, with `chunks` compressed text chunks of a few kilobytes that
/// each inflate to just under what libpng inflates of one, 8 MB: Qt's reader inflates them all before it tells the
/// picture's size.
std::string inflating_picture(int chunks);

} // namespace brackwood
