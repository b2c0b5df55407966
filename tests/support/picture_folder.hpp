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

} // namespace brackwood
