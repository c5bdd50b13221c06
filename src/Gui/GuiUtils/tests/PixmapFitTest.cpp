#include "PixmapFit.hpp"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>

using Zarovia::Gui::fitPixmap;
using Zarovia::Gui::fontForWholeWords;
using Zarovia::Gui::pictureOrName;
using Zarovia::Gui::scalePixmapNearest;

namespace {

QPixmap filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    return QPixmap::fromImage(image);
}

// The runs of rows inside the frame where the tile differs from a tile without a name: one per
// line of text.
int textLines(const QImage& tile, const QImage& blank)
{
    int  lines  = 0;
    bool inLine = false;
    for (int y = 1; y + 1 < tile.height(); ++y) {
        bool ink = false;
        for (int x = 1; x + 1 < tile.width() && !ink; ++x)
            ink = tile.pixel(x, y) != blank.pixel(x, y);
        lines += ink && !inLine ? 1 : 0;
        inLine = ink;
    }
    return lines;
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

// A name is broken inside a word only where no smaller or narrower font holds its words whole.
TEST(PixmapFit, ATileKeepsItsWordsWholeWhereAnyFontFitsThem)
{
    struct Case {
        const char* name;
        QSize       size;
        int         lines;
    };
    const Case cases[] = {
        {"Oceanid", {32, 32}, 1},
        {"Pikeman", {32, 32}, 1},
        {"Mercury", {32, 32}, 1},
        {"Intelligence", {42, 42}, 1},
        {"Sea Serpent", {32, 32}, 2},
    };
    for (const Case& c : cases) {
        const QImage tile  = pictureOrName(QPixmap(), c.name, c.size).toImage();
        const QImage blank = pictureOrName(QPixmap(), " ", c.size).toImage();
        EXPECT_EQ(textLines(tile, blank), c.lines) << c.name;
    }

    // Where no whole-word font fits, the name is broken and still drawn inside the tile.
    EXPECT_FALSE(fontForWholeWords(QFont(), {20, 20}, "Olgoi-Khorkhoi", 10, true));
    const QImage broken = pictureOrName(QPixmap(), "Olgoi-Khorkhoi", {20, 20}).toImage();
    EXPECT_GE(textLines(broken, pictureOrName(QPixmap(), " ", {20, 20}).toImage()), 2);
}

TEST(PixmapFit, AWholeWordFontIsTheLargestThatFitsNarrowedBeforeItShrinks)
{
    struct Case {
        const char* text;
        QSize       area;
        bool        wrap;
        int         minimumPixels; // a font at least this large fits the text whole
    };
    const Case cases[] = {
        {"Complex", {46, 24}, false, 12},
        {"Income", {46, 24}, false, 12},
        {"Resource files load order", {60, 60}, true, 9},
    };
    QFont base;
    base.setPixelSize(17);
    for (const Case& c : cases) {
        const auto font = fontForWholeWords(base, c.area, c.text, 17, c.wrap);
        ASSERT_TRUE(font) << c.text;
        EXPECT_GE(font->pixelSize(), c.minimumPixels) << c.text;
        const int   flags  = Qt::AlignCenter | (c.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        const QRect needed = QFontMetrics(*font).boundingRect(QRect(QPoint(0, 0), c.area), flags, c.text);
        EXPECT_LE(needed.width(), c.area.width()) << c.text;
        EXPECT_LE(needed.height(), c.area.height()) << c.text;
    }
    // A text that fits at the size asked for keeps it and its width.
    const auto any = fontForWholeWords(base, {46, 24}, "Any", 17, false);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->pixelSize(), 17);
    EXPECT_EQ(any->stretch(), 100);
}
