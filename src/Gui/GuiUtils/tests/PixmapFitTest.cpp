#include "PixmapFit.hpp"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>

using Zarovia::Gui::fitPixmap;
using Zarovia::Gui::pictureOrName;
using Zarovia::Gui::scalePixmapNearest;

namespace {

QPixmap filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    return QPixmap::fromImage(image);
}

}

TEST(PixmapFit, ShrinksKeepingTheAspectRatioAndNeverEnlarges)
{
    struct Case {
        QSize source;
        QSize target;
        bool  pixelated;
        QSize expected;
    };
    const Case cases[] = {
        {{32, 32}, {24, 24}, false, {24, 24}}, {{48, 24}, {24, 24}, false, {24, 12}}, {{16, 16}, {24, 24}, false, {16, 16}},
        {{24, 24}, {24, 24}, false, {24, 24}}, {{30, 10}, {24, 24}, false, {24, 8}}, {{88, 44}, {44, 44}, true, {44, 22}},
        {{45, 90}, {44, 44}, true, {22, 44}}, {{16, 16}, {44, 44}, true, {16, 16}},
        {{32, 32}, {-1, -1}, false, {32, 32}}, // invalid size: unchanged
    };
    for (const Case& c : cases) {
        const QPixmap result = fitPixmap(filled(c.source.width(), c.source.height()), c.target, c.pixelated);
        EXPECT_EQ(result.size(), c.expected) << c.source.width() << "x" << c.source.height() << " into " << c.target.width();
    }
    EXPECT_TRUE(fitPixmap(QPixmap(), QSize(24, 24), false).isNull());
}

TEST(PixmapFit, NearestScalingRepeatsSourcePixels)
{
    QImage source(2, 1, QImage::Format_RGBA8888);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    const QImage twice = scalePixmapNearest(QPixmap::fromImage(source), 2.0).toImage();
    ASSERT_EQ(twice.size(), QSize(4, 2));
    EXPECT_EQ(twice.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(twice.pixelColor(2, 0), QColor(Qt::blue));
    // Halves round away from zero: 3 * 0.5 = 1.5 gives 2.
    EXPECT_EQ(scalePixmapNearest(filled(3, 3), 0.5).size(), QSize(2, 2));
    EXPECT_TRUE(scalePixmapNearest(filled(3, 3), 0).isNull());
}

TEST(PixmapFit, AMissingPictureIsATileNamingIt)
{
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    EXPECT_EQ(pictureOrName(picture, "Pikeman", {32, 32}).toImage(), picture.toImage());
    EXPECT_TRUE(pictureOrName(QPixmap(), "Pikeman", QSize()).isNull());

    // The tile has the size asked for, a frame, and the name inside it; a longer name that fits
    // no line at the smallest whole-word size is broken inside the word rather than cut off.
    for (const char* name : {"Nix", "Pikeman", "Olgoi-Khorkhoi", "Stormbird"}) {
        const QImage tile  = pictureOrName(QPixmap(), name, {32, 32}).toImage();
        const QImage blank = pictureOrName(QPixmap(), " ", {32, 32}).toImage();
        ASSERT_EQ(tile.size(), QSize(32, 32)) << name;
        EXPECT_EQ(tile.pixel(0, 0), blank.pixel(0, 0)) << name;
        EXPECT_NE(blank.pixel(0, 0), blank.pixel(16, 16)) << name;
        int left = 32, right = -1;
        for (int y = 1; y < 31; ++y)
            for (int x = 1; x < 31; ++x)
                if (tile.pixel(x, y) != blank.pixel(x, y)) {
                    left  = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_LE(left, 12) << name;
        EXPECT_GE(right, 19) << name;
        EXPECT_GE(left, 2) << name;
        EXPECT_LE(right, 29) << name;
    }
}
