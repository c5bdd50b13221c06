/*
 * Paints small hand-built sprite maps and checks what lands on the canvas. PaintRig ties test
 * sprites, settings, a map and a painter together; paint() gives an image whose pixels can be
 * read, record() gives the pictures, texts and paths that were drawn, in order. A typical test
 * registers sprites, reloads the services, sizes the map, adds items and then paints, since items
 * look up their sprite when they are added and the canvas is made from the map's size. The painter
 * has the address of the settings, so a test changes a setting or an item and paints again with
 * the same painter. The last test leaves the rig aside and drives a SpriteMapItem in a graphics
 * scene by ticks.
 */
#include "SpriteMap.hpp"
#include "SpriteMapPainter.hpp"
#include "ViewSettings.hpp"

#include "GuiTestServices.hpp"
#include "PaintRecorder.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Item = SpriteMap::Item;

namespace {

// A sprite map of one level over sprites of the test pack; the grid is off unless a test wants it.
struct PaintRig {
    PaintRig() { settings.m_grid = false; }

    // Looks the sprite up at once, so its pictures have to be in the pack and reloaded before this
    // call. The result refers to the item inside the map, and tests go on changing it after later
    // calls have added further items.
    Item& add(const std::string& spriteId, int x, int y, int layer = SpriteMap::Town, int priority = 0)
    {
        // The first item creates level 0, the level the rig's painter shows. A test that adds no
        // item through here, or needs cells before it does, sets up the plane and the depth
        // itself.
        if (map.m_planes.empty()) {
            map.m_planes.resize(1);
            map.m_depth = 1;
        }
        Item item;
        item.m_sprite   = services.graphics->getObjectAnimation(spriteId);
        item.m_x        = x;
        item.m_y        = y;
        item.m_layer    = layer;
        item.m_priority = priority;
        return map.addItem(std::move(item));
    }

    // Takes tiles, not pixels: 6 by 4 gives a canvas of 192 by 128 at 32 pixels a tile. Call it
    // before paint() or record(), which size their canvas from it.
    void sized(int width, int height)
    {
        map.m_width  = width;
        map.m_height = height;
    }

    QImage paint(int terrainClock = 0, int objectClock = 0)
    {
        QImage image(map.m_width * settings.m_tileSize, map.m_height * settings.m_tileSize, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. The tests read alpha 0 as "nothing was drawn here",
        // which needs this fill.
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paint(&p, map, terrainClock, objectClock);
        return image;
    }

    // Paints with both clocks at 0. The recorder lives on the heap, so the address held by the
    // painter stays good while the pointer is handed to the caller and the painter ends just
    // after.
    std::unique_ptr<PaintRecorder> record()
    {
        auto recorder =
            std::make_unique<PaintRecorder>(QSize(map.m_width * settings.m_tileSize, map.m_height * settings.m_tileSize));
        QPainter p(recorder.get());
        painter.paint(&p, map, 0, 0);
        return recorder;
    }

    // Members are destroyed in reverse order: the services outlive the map, whose items hold
    // animations got from them, and the settings outlive the painter that was given their address.
    GuiTestServices     services;
    SpritePaintSettings settings;
    SpriteMap           map;
    // The 0 is the level to paint, an index into the map's planes.
    SpriteMapPainter    painter{&settings, 0};
};

// Compares channel by channel, alpha included, because translucent colours come back from an image
// slightly rounded. With an expected alpha of 70, values from 68 to 72 pass.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Pixel positions below count 32 to a tile, so they hold as long as the default tile size in the
// settings equals this one.
const QSize s_tile(32, 32);

}

// An item's frame is 13 times its row plus 7 times its column plus the clock of its kind, modulo
// the number of frames. Equal sprites on neighbouring tiles thus show different frames at the same
// moment.
TEST(SpriteMapPainter, FramesRunOutOfPhaseOnTheirOwnClocks)
{
    PaintRig rig;
    // Four frames in group 0, each in its own colour, so one pixel tells which frame was painted.
    rig.services.pack.addSprite("anim", s_tile, {{0, coloredFrames(4, s_tile)}});
    rig.services.reload();
    rig.sized(6, 4);
    rig.add("anim", 3, 2);
    rig.add("anim", 1, 1, SpriteMap::Terrain, -1000);

    // Object at (3, 2) with object clock 5: (26 + 21 + 5) mod 4 = 0. Terrain at (1, 1) with terrain
    // clock 2: (13 + 7 + 2) mod 4 = 2; the object clock does not move terrain.
    const QImage image = rig.paint(2, 5);
    EXPECT_EQ(image.pixelColor(3 * 32 + 16, 2 * 32 + 16), frameColor(0));
    EXPECT_EQ(image.pixelColor(32 + 16, 32 + 16), frameColor(2));
    // One step of the object clock alone: 26 + 21 + 6 = 53, mod 4 = 1 for the object, while the
    // terrain stays at 22 mod 4 = 2.
    const QImage later = rig.paint(2, 6);
    EXPECT_EQ(later.pixelColor(3 * 32 + 16, 2 * 32 + 16), frameColor(1));
    EXPECT_EQ(later.pixelColor(32 + 16, 32 + 16), frameColor(2));
}

TEST(SpriteMapPainter, LargeSpritesEndOnTheirTileAndFramesKeepTheirPadding)
{
    PaintRig rig;
    // The sprite measures 96 by 64, but its frame holds just 8 by 8 pixels, set 5 right and 6 down
    // from the sprite's corner.
    rig.services.pack.addSprite("castle", QSize(96, 64), {{0, {FrameSpec{QSize(8, 8), Qt::red, QPoint(5, 6)}}}});
    rig.services.reload();
    rig.sized(12, 12);
    rig.add("castle", 10, 10);
    const auto recorder = rig.record();
    ASSERT_EQ(recorder->pictures.size(), 1u);
    // The sprite's lower right corner meets that of tile (10, 10), at 11 * 32 = 352. Its upper
    // left corner is then 352 - 96 = 256 and 352 - 64 = 288, and the frame's offset is added to
    // that. Just the frame's own pixels are drawn, not the padding.
    EXPECT_EQ(recorder->pictures[0].target, QRectF(256 + 5, 288 + 6, 8, 8));
    EXPECT_EQ(recorder->pictures[0].opacity, 1.0);
}

TEST(SpriteMapPainter, FlippedRoadIsMirroredInPlaceHalfATileLower)
{
    PaintRig rig;
    // The frame is gray with a red mark in its upper left corner, which shows where a flip has
    // moved that corner. Its frames are in group 2, so the item has to name that group.
    rig.services.pack.addSprite("road", s_tile, {{2, {FrameSpec{s_tile, Qt::gray, {}, true, Qt::red}}}});
    rig.services.reload();
    rig.sized(3, 4);
    Item& road           = rig.add("road", 1, 1, SpriteMap::Terrain, -998);
    road.m_spriteGroup   = 2;
    road.m_flipHor       = true;
    road.m_shiftHalfTile = true;
    const QImage image   = rig.paint();
    // Tile (1, 1) begins at y = 32 and the half tile shift adds 16, so the road covers rows 48 to
    // 79. The horizontal flip takes the red corner from x = 32 to x = 63 and stays within the
    // tile's columns.
    EXPECT_EQ(image.pixelColor(32 + 31, 32 + 16), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(32, 32 + 16), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(40, 32 + 15).alpha(), 0);
    EXPECT_EQ(image.pixelColor(40, 64 + 15), QColor(Qt::gray));

    // With the vertical flip alone the red corner goes to the lower left: x = 32 and y = 48 + 31 =
    // 79.
    road.m_flipHor  = false;
    road.m_flipVert = true;
    EXPECT_EQ(rig.paint().pixelColor(32, 32 + 16 + 31), QColor(Qt::red));

    // A group the sprite lacks draws nothing.
    road.m_spriteGroup = 0;
    EXPECT_TRUE(rig.record()->pictures.empty());
}

TEST(SpriteMapPainter, FiltersDimOrHideItemsAndTheirTexts)
{
    PaintRig rig;
    rig.services.pack.addPicture("tile", s_tile, Qt::green);
    rig.services.reload();
    rig.sized(4, 4);
    rig.add("tile", 0, 0, SpriteMap::Terrain, -1000);
    Item& town          = rig.add("tile", 1, 1, SpriteMap::Town);
    town.m_overlayText  = "T";
    Item& artifact      = rig.add("tile", 2, 2, SpriteMap::Artifact, 1002);
    artifact.m_opacity  = 0.9;
    Item& bank          = rig.add("tile", 3, 3, SpriteMap::Bank);
    bank.m_score        = {{Core::ScoreAttr::Gold, 5}};
    bank.m_generationId = "zone2";
    bank.m_overlayText  = "R";

    // Both lambdas hold the rig by reference and paint anew on each call, so they see the settings
    // as they are at that moment. The values come in drawing order: terrain at priority -1000, the
    // town in row 1, the bank in row 3, then the artifact at priority 1002, although it was added
    // before the bank.
    auto opacities = [&] {
        std::vector<qreal> result;
        const auto         recorder = rig.record();
        for (const auto& picture : recorder->pictures)
            result.push_back(picture.opacity);
        return result;
    };
    auto texts = [&] {
        QStringList result;
        const auto  recorder = rig.record();
        for (const auto& text : recorder->texts)
            result << text.text;
        return result;
    };
    EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 1.0, 1.0, 0.9}));
    EXPECT_EQ(texts(), (QStringList{"T", "R"}));

    rig.settings.m_layerFilter = {SpriteMap::Bank};
    // The bank matches and keeps 1.0, the town falls to 0.25 and the artifact to 0.0. Terrain is
    // untouched by the filter. The artifact is still recorded at opacity 0, so the list keeps four
    // entries; texts of items left out are dropped, not dimmed.
    EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 0.25, 1.0, 0.0}));
    EXPECT_EQ(texts(), QStringList{"R"});

    rig.settings.m_layerFilter.clear();
    // Attributes are matched against the item's scores. The bank scores Gold and stays; the town
    // has no score and is dimmed. Under Army below, the bank fails as well and loses its text.
    rig.settings.m_attrFilter = {static_cast<int>(Core::ScoreAttr::Gold)};
    EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 0.25, 1.0, 0.0}));
    EXPECT_EQ(texts(), QStringList{"R"});
    rig.settings.m_attrFilter = {static_cast<int>(Core::ScoreAttr::Army)};
    EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 0.25, 0.25, 0.0}));
    EXPECT_TRUE(texts().isEmpty());

    rig.settings.m_attrFilter.clear();
    // Matches the generation id, which here the bank alone carries.
    rig.settings.m_genLayerFilter = "zone2";
    EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 0.25, 1.0, 0.0}));

    // Overlay-only items follow the overlay switch in both passes.
    rig.settings.m_genLayerFilter.clear();
    artifact.m_overlayOnly = true;
    rig.settings.m_overlay = false;
    // With the overlay off the artifact is not drawn at all, so three pictures remain instead of
    // four with one at opacity 0.
    EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 1.0, 1.0}));
    EXPECT_TRUE(texts().isEmpty());
}

TEST(SpriteMapPainter, OverlayTextsSitByColumnWithOneOutlinePerTextAndSize)
{
    PaintRig rig;
    rig.services.pack.addPicture("tile", s_tile, Qt::green);
    rig.services.reload();
    rig.sized(8, 8);
    for (int x : {4, 5}) {
        Item& item               = rig.add("tile", x, 3);
        item.m_overlayText       = "55";
        // Column 0 keeps the text on the item's own tile. The monster below leaves the default,
        // which puts the text one tile to the left.
        item.m_overlayTextColumn = 0;
    }
    Item& monster          = rig.add("tile", 5, 6);
    monster.m_overlayText  = "55";
    Item& bank             = rig.add("tile", 2, 1);
    bank.m_overlayText     = "55";
    bank.m_overlayTextSize = 16;

    const auto recorder = rig.record();
    ASSERT_EQ(recorder->texts.size(), 4u);
    // Text width depends on the machine's font, so the expected positions are measured with the
    // application font at the size the painter uses for these texts.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const int w = QFontMetrics(font).horizontalAdvance("55");
    // Row 1 first (the bank, 16 px), then row 3 (columns 4 and 5), then the monster drawn one column left.
    EXPECT_EQ(recorder->texts[0].pixelSize, 16);
    // Texts are centred on their column, less 2 pixels. Baselines alternate so that neighbours
    // collide less: 16 pixels into the tile in even columns, 8 in odd ones. The monster stands in
    // column 5, but its text moves to column 4 and takes that column's baseline, 6 * 32 + 16.
    EXPECT_EQ(recorder->texts[1].origin, QPointF(4 * 32 + 16 - w / 2 - 2, 3 * 32 + 16));
    EXPECT_EQ(recorder->texts[2].origin, QPointF(5 * 32 + 16 - w / 2 - 2, 3 * 32 + 8));
    EXPECT_EQ(recorder->texts[3].origin, QPointF(4 * 32 + 16 - w / 2 - 2, 6 * 32 + 16));
    EXPECT_EQ(recorder->texts[1].pixelSize, 12);
    EXPECT_EQ(recorder->texts[1].pen, QColor(Qt::white));
    // Each text over its black outline.
    ASSERT_EQ(recorder->paths.size(), 4u);
    EXPECT_EQ(recorder->paths[1].brush, QColor(Qt::black));
    // A text's origin is the left end of its baseline, so a point one pixel right and one up falls
    // within the outline's bounds.
    EXPECT_TRUE(recorder->paths[1].bounds.contains(recorder->texts[1].origin + QPointF(1, -1)));
    // Four texts read "55", three at 12 pixels and one at 16, which makes two outlines. Painting
    // again adds none.
    EXPECT_EQ(rig.painter.cachedOutlines(), 2u);
    rig.record();
    EXPECT_EQ(rig.painter.cachedOutlines(), 2u);
}

// Labels keep clear of each other: one that would cross a label drawn before it is left out, in
// every paint alike.
TEST(SpriteMapPainter, LabelsThatWouldCrossAnEarlierOneAreLeftOut)
{
    PaintRig rig;
    rig.services.pack.addPicture("tile", s_tile, Qt::green);
    rig.services.reload();
    rig.sized(10, 8);
    // A column of -1 moves the label one tile left, so the item at (4, 2) with "25" aims at the
    // same place as the label of (3, 2).
    auto label = [&](int x, int y, const std::string& text, int column) {
        Item& item               = rig.add("tile", x, y);
        item.m_overlayText       = text;
        item.m_overlayTextColumn = column;
    };
    label(3, 2, "Dimension Door", 0);
    label(4, 2, "25", -1);      // a monster's count over the same tile
    label(4, 2, "Disguise", 0); // the next column, a quarter tile lower, yet across the first
    label(3, 3, "Fly", 0);      // a row lower: clear
    label(8, 2, "12", 0);       // far enough right
    // The second run shows that nothing kept from the first paint, such as cached outlines,
    // changes which labels survive.
    for (int run = 0; run < 2; ++run) {
        const auto  recorder = rig.record();
        QStringList texts;
        for (const auto& text : recorder->texts)
            texts << text.text;
        // Baselines lie at 72 for "Dimension Door", 80 for "Disguise" and "12", and 104 for "Fly".
        // Eight pixels are too few for the long label and its neighbour, while 32 leave room. Row
        // 2 is finished before row 3, so "12" precedes "Fly" though it was added later.
        EXPECT_EQ(texts, (QStringList{"Dimension Door", "12", "Fly"})) << run;
    }
}

// Zoomed out, what can not be read is left out: labels under 7 pixels, the grid and the outlines of
// footprints on tiles under 8 pixels. Only the colours of the tiles and the footprints remain.
TEST(SpriteMapPainter, ZoomedOutTheLabelsGridAndOutlinesGiveWay)
{
    PaintRig rig;
    rig.sized(8, 8);
    const QColor grass(0, 130, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rig.add("absent", x, y, SpriteMap::Terrain, -1000).m_tileColor = grass;
    Item& monster            = rig.add("absent", 3, 3, SpriteMap::Monster);
    monster.m_mask           = SpriteMap::oneTileMask();
    monster.m_overlayText    = "12";
    rig.settings.m_grid      = true;
    const QColor monsterFill = SpriteMap::layerColor(SpriteMap::Monster);

    struct Case {
        qreal scale;
        bool  label;
        bool  lines;
    };
    // The scales sit on both sides of the limits. A 12 pixel label measures 7.44 at 0.62 and 6.72
    // at 0.56, under 7. A tile measures exactly 8 at 0.25, which still shows lines, and 6.4 at
    // 0.2, which does not.
    for (const Case& c : {Case{1.0, true, true}, Case{0.62, true, true}, Case{0.56, false, true}, Case{0.25, false, true},
             Case{0.2, false, false}, Case{0.05, false, false}}) {
        PaintRecorder recorder(QSize(256, 256));
        {
            QPainter p(&recorder);
            p.scale(c.scale, c.scale);
            rig.painter.paint(&p, rig.map, 0, 0);
        }
        EXPECT_EQ(recorder.texts.size(), c.label ? 1u : 0u) << c.scale;

        // The canvas shrinks with the map, so no bare margin adds a transparent colour to the set:
        // 256 * 0.2 = 51.2 gives 51 pixels, 256 * 0.05 = 12.8 gives 13.
        const int side = std::max(1, qRound(256 * c.scale));
        QImage    image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.scale(c.scale, c.scale);
            // The label's own colours would spoil the count, so it is switched off for the image
            // and on again for the next scale's recorder.
            rig.settings.m_overlay = false;
            rig.painter.paint(&p, rig.map, 0, 0);
            rig.settings.m_overlay = true;
        }
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        // Grass and the monster's fill make two colours. Lines add more; without them the set has
        // to match exactly, so even a blended pixel at a tile's edge would fail.
        if (c.lines)
            EXPECT_GT(colours.size(), 2u) << c.scale;
        else
            EXPECT_EQ(colours, (std::set<QRgb>{grass.rgba(), monsterFill.rgba()})) << c.scale;
    }
}

TEST(SpriteMapPainter, OwnerColourFlagsGridBlockMaskAndDebugMarks)
{
    PaintRig rig;
    // Pixels of alpha 1 are the key pixels that take the owner's colour.
    rig.services.pack.addPicture("keyed", s_tile, QColor(10, 20, 30, 1));
    rig.services.pack.addPicture("opaque", s_tile, Qt::darkGreen);
    rig.services.reload();
    rig.sized(6, 6);
    rig.add("keyed", 0, 0).m_keyColor = Qt::blue;
    rig.add("opaque", 1, 1);
    // This item has no sprite and no mask; its flag colour alone makes it show.
    Item flag;
    flag.m_x         = 3;
    flag.m_y         = 0;
    flag.m_flagColor = QColor(200, 0, 0);
    rig.map.addItem(flag);

    // Cells are indexed by row, then column. Row 4 gets one blocked cell, one both blocked and
    // visitable, and one visitable.
    SpriteMap::Plane& plane         = rig.map.m_planes[0];
    plane.m_cells[4][1].m_blocked   = true;
    plane.m_cells[4][2].m_blocked   = true;
    plane.m_cells[4][2].m_visitable = true;
    plane.m_cells[4][3].m_visitable = true;
    SpriteMap::DebugMark mark;
    mark.m_shape       = 2;
    mark.m_shapeRadius = 9; // drawn as 4: the whole tile
    mark.m_brushColor  = QColor(0, 0, 255);
    mark.m_penColor    = QColor(0, 255, 0);
    mark.m_textColor   = QColor(255, 255, 0);
    mark.m_text        = "3";
    plane.m_cells[5][5].m_debug.push_back(mark);

    QImage image = rig.paint();
    EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3 * 32 + 12, 12), QColor(200, 0, 0));
    // The flag has a darker part to its right: darker(120) divides the brightness by 1.2, taking
    // 200 to about 167.
    EXPECT_EQ(image.pixelColor(3 * 32 + 17, 12).rgb(), QColor(200, 0, 0).darker(120).rgb());
    EXPECT_EQ(image.pixelColor(3 * 32 + 2, 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(1 * 32 + 5, 4 * 32 + 5).alpha(), 0); // no block mask yet
    EXPECT_EQ(image.pixelColor(5 * 32 + 8, 5 * 32 + 8), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(5 * 32 + 16, 5 * 32 + 32 - 1).green(), 255); // the square's outline

    rig.settings.m_blockMask = true;
    image                    = rig.paint();
    // Blocked cells are tinted red and visitable ones yellow. A cell that is both, in column 2,
    // counts as visitable.
    EXPECT_TRUE(near(image.pixelColor(1 * 32 + 5, 4 * 32 + 5), QColor(255, 0, 0, 70)));
    EXPECT_TRUE(near(image.pixelColor(2 * 32 + 5, 4 * 32 + 5), QColor(255, 255, 0, 50)));
    EXPECT_TRUE(near(image.pixelColor(3 * 32 + 5, 4 * 32 + 5), QColor(255, 255, 0, 50)));

    // The grid lies under the objects unless it is drawn on top; no line closes the far edges.
    rig.settings.m_blockMask = false;
    rig.settings.m_grid      = true;
    image                    = rig.paint();
    // A line occupies the first pixel row of its tile, y = 32, and leaves y = 31 of the tile above
    // untouched. The point is in an empty tile, so the line's own translucent colour can be read.
    EXPECT_TRUE(near(image.pixelColor(4 * 32 + 5, 32), QColor(0, 0, 0, 110)));
    EXPECT_EQ(image.pixelColor(4 * 32 + 5, 31).alpha(), 0);
    EXPECT_EQ(image.pixelColor(32 + 5, 32), QColor(Qt::darkGreen));
    EXPECT_EQ(image.pixelColor(4 * 32 + 5, 6 * 32 - 1).alpha(), 0);
    rig.settings.m_gridOnTop = true;
    EXPECT_NE(rig.paint().pixelColor(32 + 5, 32), QColor(Qt::darkGreen));

    const auto recorder = rig.record();
    // No item here has an overlay text, so the one text recorded is the debug mark's, in the
    // mark's text colour.
    ASSERT_EQ(recorder->texts.size(), 1u);
    EXPECT_EQ(recorder->texts[0].text, "3");
    EXPECT_EQ(recorder->texts[0].pixelSize, 8);
    EXPECT_EQ(recorder->texts[0].pen, QColor(255, 255, 0));
}

// Before any import no sprite exists: tiles show their terrain's colour, objects their footprint in
// the colour of their kind (outlined in the owner's colour), with their texts; the grid shows on them.
TEST(SpriteMapPainter, MissingSpritesShowTerrainColoursAndFootprints)
{
    PaintRig rig;
    rig.sized(4, 3);
    const QColor grass(0, 130, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            rig.add("absent", x, y, SpriteMap::Terrain, -1000).m_tileColor = grass;
    rig.add("absent", 0, 0, SpriteMap::Terrain, -999); // a river: no colour of its own
    Item& monster         = rig.add("absent", 0, 2, SpriteMap::Monster);
    monster.m_mask        = SpriteMap::oneTileMask();
    monster.m_overlayText = "12";
    Item& town            = rig.add("absent", 3, 1, SpriteMap::Town);
    // Mask offsets count from the item's tile, column first. For the town at (3, 1) the blocked
    // offset is tile (2, 1) and the visitable one its own tile; both are filled.
    town.m_mask.blocked.insert({-1, 0});
    town.m_mask.visitable.insert({0, 0});
    town.m_keyColor                                            = QColor(0, 0, 255);
    rig.add("absent", 2, 2, SpriteMap::Artifact).m_overlayOnly = true; // an empty mask: its own tile
    rig.map.addItem(Item{});                                           // a bare item draws nothing

    QImage image = rig.paint();
    EXPECT_EQ(image.pixelColor(1 * 32 + 16, 16), grass);
    EXPECT_EQ(image.pixelColor(8, 8), grass);
    EXPECT_EQ(image.pixelColor(16, 2 * 32 + 16), SpriteMap::layerColor(SpriteMap::Monster));
    EXPECT_EQ(image.pixelColor(2 * 32 + 16, 32 + 16), SpriteMap::layerColor(SpriteMap::Town));
    EXPECT_EQ(image.pixelColor(3 * 32 + 16, 32 + 16), SpriteMap::layerColor(SpriteMap::Town));
    // x = 96 is the border between the town's two tiles, so the outline also shows inside the
    // footprint.
    EXPECT_EQ(image.pixelColor(3 * 32, 32 + 16), QColor(0, 0, 255)); // the owner's outline
    EXPECT_EQ(image.pixelColor(2 * 32 + 16, 2 * 32 + 16), SpriteMap::layerColor(SpriteMap::Artifact));
    const auto recorder = rig.record();
    // Footprints are painted as plain shapes and leave no picture in the record.
    EXPECT_TRUE(recorder->pictures.empty());
    ASSERT_EQ(recorder->texts.size(), 1u);
    EXPECT_EQ(recorder->texts[0].text, "12");

    // The colours of the kinds differ from each other.
    std::set<QRgb> colours;
    // Counts through the layer values from Town to Event, so the kinds of objects have to stay
    // consecutive. A new kind in between needs a colour of its own or the set comes out too small.
    for (int layer = SpriteMap::Town; layer <= SpriteMap::Event; ++layer)
        colours.insert(SpriteMap::layerColor(layer).rgb());
    EXPECT_EQ(colours.size(), size_t(SpriteMap::Event - SpriteMap::Town + 1));
    EXPECT_FALSE(SpriteMap::layerColor(SpriteMap::Terrain).isValid());

    // The grid: a dark line with a light one beside it, seen on a dark tile as on no tile.
    rig.settings.m_grid = true;
    for (Item* item : {&monster, &town})
        item->m_layer = SpriteMap::Invalid;
    // Items are stored by priority, then row, sub and column. Row 1 turns black and the other
    // tiles stay grass; the river has no valid tile colour and is passed over.
    for (auto& [priority, rows] : rig.map.m_planes[0].m_items)
        for (auto& [row, subs] : rows)
            for (auto& [sub, columns] : subs)
                for (auto& [x, items] : columns)
                    for (Item& item : items)
                        if (item.m_tileColor.isValid())
                            item.m_tileColor = row == 1 ? QColor(Qt::black) : grass;
    image = rig.paint();
    // The dark line lies at y = 32 and the light one at y = 33. On black the dark line could not
    // be seen, so the light one has to carry the grid there.
    EXPECT_GT(qGray(image.pixel(1 * 32 + 16, 32 + 1)), 40); // the light line on black
    EXPECT_LT(qGray(image.pixel(1 * 32 + 16, 32)), qGray(grass.rgb()));
    EXPECT_EQ(image.pixelColor(1 * 32 + 16, 32 + 16), QColor(Qt::black));

    // A level the map lacks draws nothing.
    SpriteMapPainter below(&rig.settings, 1);
    PaintRecorder    nothing(QSize(96, 96));
    QPainter         p(&nothing);
    below.paint(&p, rig.map, 0, 0);
    below.paintMinimap(&p, rig.map, QSize(10, 10), QRectF());
    p.end();
    EXPECT_TRUE(nothing.pictures.empty());
    EXPECT_TRUE(nothing.texts.empty());
}

TEST(SpriteMapPainter, PlaceholdersAreBoxesOverTheirMask)
{
    PaintRig rig;
    rig.sized(4, 3);
    // The item goes straight into the map without the rig's add(), so the level has to exist
    // first.
    rig.map.m_planes.resize(1);
    rig.map.m_depth = 1;
    Item placeholder;
    placeholder.m_x           = 2;
    placeholder.m_y           = 1;
    placeholder.m_layer       = SpriteMap::Decoration;
    placeholder.m_placeholder = true;
    placeholder.m_mask.blocked.insert({0, 0});
    placeholder.m_mask.blocked.insert({-1, 0});
    placeholder.m_mask.visitable.insert({0, 0});
    rig.map.addItem(placeholder);

    QImage image = rig.paint();
    // The offset (0, 0) is in both sets of the mask but is filled once. A second coat at alpha 150
    // would raise the result to about 212.
    EXPECT_TRUE(near(image.pixelColor(2 * 32 + 8, 32 + 16), QColor(255, 0, 255, 150)));
    EXPECT_TRUE(near(image.pixelColor(1 * 32 + 8, 32 + 16), QColor(255, 0, 255, 150)));
    EXPECT_EQ(image.pixelColor(3 * 32 + 8, 32 + 16).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2 * 32 + 8, 2 * 32 + 16).alpha(), 0);

    // A filter that leaves the item out dims it as it dims sprites.
    rig.settings.m_layerFilter = {SpriteMap::Town};
    image                      = rig.paint();
    EXPECT_GT(image.pixelColor(2 * 32 + 8, 32 + 16).alpha(), 0);
    // Dimming to a quarter takes alpha 150 to about 38, well between the two bounds.
    EXPECT_LT(image.pixelColor(2 * 32 + 8, 32 + 16).alpha(), 60);
}

TEST(SpriteMapPainter, MinimapStretchesTheCellsOverTheSquare)
{
    PaintRig rig;
    rig.sized(36, 72);
    rig.map.m_planes.resize(1);
    rig.map.m_depth = 1;
    auto& cells     = rig.map.m_planes[0].m_cells;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 36; ++x) {
            cells[y][x].m_colorUnblocked = QColor(0, 100, 0);
            cells[y][x].m_colorBlocked   = QColor(0, 50, 0);
        }
    cells[0][0].m_blocked          = true;
    cells[0][1].m_blocked          = true;
    // Visitable outweighs blocked, so this cell takes the unblocked colour, as pixel (4, 1) shows
    // below.
    cells[0][1].m_visitable        = true;
    cells[71][35].m_hasOwner       = true;
    cells[71][35].m_colorOwner     = Qt::red;
    cells[1][0].m_colorBlocked     = QColor(); // a cell without both colours stays empty
    cells[-3][-2].m_colorUnblocked = Qt::blue; // cells off the map are skipped
    cells[-3][-2].m_colorBlocked   = Qt::blue;

    QImage image(144, 144, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // The last rectangle is the visible part of the map in fractions of the square: 0.5 * 144
        // = 72 is its left and top edge, and it is 36 pixels wide and high.
        rig.painter.paintMinimap(&p, rig.map, QSize(144, 144), QRectF(0.5, 0.5, 0.25, 0.25));
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 50, 0));
    EXPECT_EQ(image.pixelColor(3, 1), QColor(0, 50, 0)); // one cell is 4 x 2 pixels
    EXPECT_EQ(image.pixelColor(4, 1), QColor(0, 100, 0));
    // Cell row 1 starts at y = 2. Its first cell lost its blocked colour and stays transparent,
    // although it is not blocked and its other colour is set.
    EXPECT_EQ(image.pixelColor(0, 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(143, 143), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(72, 80), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(80, 72), QColor(Qt::white));
    // Inside the rectangle the cells still show: the view is a white frame, not a filled area.
    EXPECT_EQ(image.pixelColor(80, 80), QColor(0, 100, 0));
}

TEST(SpriteMapItem, ClocksAdvanceOncePerPeriodAndRepaintOnlyWhenAnimating)
{
    SpriteMap map;
    map.m_planes.resize(1);
    map.m_width  = 2;
    map.m_height = 3;
    map.m_depth  = 1;
    SpritePaintSettings settings;
    // The scene takes ownership of the item when it is added. Map and settings are declared before
    // the scene and so outlive the item that points to them.
    auto*               item = new SpriteMapItem(&map, &settings, 0, 160);
    QGraphicsScene      scene;
    scene.addItem(item);
    EXPECT_EQ(item->boundingRect(), QRectF(0, 0, 64, 96));
    int repaints = 0;
    QObject::connect(&scene, &QGraphicsScene::changed, [&] { ++repaints; });
    // The scene reports changes through the event loop. Adding the item causes a report of its
    // own, which is let through before the count starts at 0.
    QCoreApplication::processEvents();
    repaints = 0;

    item->tick(100);
    EXPECT_EQ(item->objectClock(), 0);
    // 100 + 100 = 200 ms holds one period of 160 and leaves 40 for the next tick. The terrain
    // clock stays at 0 because terrain is not animated by default.
    item->tick(100);
    EXPECT_EQ(item->objectClock(), 1);
    EXPECT_EQ(item->terrainClock(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints, 1);

    settings.m_animateTerrain = true;
    // 40 + 440 = 480 ms is three periods: the object clock goes from 1 to 4, the terrain clock
    // from 0 to 3.
    item->tick(120 + 320); // with the 40 ms left over: three periods
    EXPECT_EQ(item->objectClock(), 4);
    EXPECT_EQ(item->terrainClock(), 3);

    settings.m_animateTerrain = false;
    settings.m_animateObjects = false;
    for (int i = 0; i < 3; ++i) // the scene reports a change in two queued steps
        QCoreApplication::processEvents();
    repaints = 0;
    // More than six periods pass, yet with both animations off no clock moves and no repaint is
    // asked for.
    item->tick(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(item->objectClock(), 4);
}
