/*
 * Checks which frame and hot spot each cursor gets, how the attack cursors are turned from one
 * base frame, and what is left when the sprites are missing or short. Each case fills a pack with
 * sprites, builds a Library on it and reads the cursors back. Where messages are counted, the log
 * capture is made before the Library, so that it also sees what is logged during construction.
 */
#include "CursorLibrary.hpp"
#include "GraphicsLibrary.hpp"

#include "SpritePack.hpp"

#include <QPixmap>

#include <gtest/gtest.h>

using namespace Zarovia;
using Gui::CursorLibrary;
using Gui::GraphicsLibrary;
using Direction = Gui::ICursorLibrary::BattleDirection;
using Type      = Gui::ICursorLibrary::Type;
using Testing::FrameSpec;
using Testing::LogCapture;
using Testing::SpritePack;

namespace {

const QColor grey(90, 90, 90);
const QColor mark(255, 0, 0);

// Frame n of the combat set is (10 + n) x 20 pixels, so a cursor's width tells its frame.
// Frame 13, the attack base, carries a marked top-left pixel.
std::vector<FrameSpec> combatFrames(int count)
{
    std::vector<FrameSpec> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(FrameSpec{QSize(10 + i, 20), grey, {}, true, i == 13 ? mark : QColor()});
    return frames;
}

// The members are initialised in the order of their declaration, and each is built on the one
// before. That order also makes the cursors and graphics end before the resources they point to.
struct Library {
    explicit Library(const SpritePack& pack)
        : resources(pack.library())
        , graphics(resources.get())
        , cursors(&graphics)
    { }

    std::shared_ptr<Testing::CountingResourceLibrary> resources;
    GraphicsLibrary                                   graphics;
    CursorLibrary                                     cursors;
};

// A default QCursor is an arrow without a pixmap, whereas one built from a picture has the bitmap
// shape, so the two cannot be confused.
bool isDefault(const QCursor& cursor)
{
    return cursor.shape() == Qt::ArrowCursor && cursor.pixmap().isNull();
}

}

TEST(CursorLibrary, CursorsOfTheCombatAndSpellSprites)
{
    SpritePack pack;
    // Sixteen is the smallest count that covers all cursors, since ShootAlt takes frame 15.
    pack.addSprite("wrcombat", QSize(40, 40), {{0, combatFrames(16)}});
    pack.addSprite("crspell", QSize(40, 40), {{0, {FrameSpec{QSize(31, 40), grey}, FrameSpec{QSize(10, 11), grey}}}});
    const Library library(pack);
    const auto&   cursors = library.cursors;

    struct Other {
        Type   type;
        int    frame;
        QPoint hotSpot;
    };
    // Up to Shoot the frame equals the enum value. ShootAlt breaks the row with frame 15, and the
    // types after it use their value less one, so Hero, 5, takes frame 4.
    for (const auto& c : {Other{Type::NoAction, 0, {13, 13}}, Other{Type::Walk, 1, {12, 25}}, Other{Type::Fly, 2, {12, 25}},
             Other{Type::Shoot, 3, {22, 3}}, Other{Type::ShootAlt, 15, {27, 15}}, Other{Type::Hero, 4, {14, 12}},
             Other{Type::Info, 5, {9, 12}}, Other{Type::Pointer, 6, {0, 0}}}) {
        const QCursor cursor = cursors.getOther(c.type);
        EXPECT_EQ(cursor.pixmap().width(), 10 + c.frame) << int(c.type);
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot) << int(c.type);
    }

    const QList<QCursor> cast = cursors.getCast();
    ASSERT_EQ(cast.size(), 2);
    // The cast hot spot is the middle of the bottom row: 31 x 40 gives 31 / 2 = 15 and 40 - 1 =
    // 39, and 10 x 11 gives 5 and 10.
    EXPECT_EQ(cast[0].hotSpot(), QPoint(15, 39));
    EXPECT_EQ(cast[1].hotSpot(), QPoint(5, 10));

    // The base picture is 23 x 20 with its marked pixel at the top left; rotations are clockwise.
    struct Attack {
        Direction direction;
        QPoint    hotSpot;
        QSize     size;   // -1, -1: larger than the base both ways
        QPoint    marked; // where the marked pixel lands; -1, -1: not checked
    };
    // The quarter turn for R swaps the sides to 20 x 23 and takes the mark to the top right, 19,
    // 0. The half turn for B puts it at 22, 19, and three quarters for L at the bottom left, 0,
    // 22.
    const Attack attacks[] = {
        {Direction::T, {6, 0}, {23, 20}, {0, 0}},
        {Direction::R, {31, 6}, {20, 23}, {19, 0}},
        {Direction::B, {6, 31}, {23, 20}, {22, 19}},
        {Direction::L, {0, 6}, {20, 23}, {0, 22}},
        {Direction::TR, {22, 4}, {-1, -1}, {-1, -1}},
        {Direction::BR, {22, 28}, {-1, -1}, {-1, -1}},
        {Direction::BL, {6, 31}, {-1, -1}, {-1, -1}},
        {Direction::TL, {6, 4}, {-1, -1}, {-1, -1}},
    };
    for (const auto& c : attacks) {
        const QCursor cursor = cursors.getAttackCursor(c.direction);
        const QPixmap pixmap = cursor.pixmap();
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot) << int(c.direction);
        // A size of -1, -1 is invalid and marks the diagonals. Their turned picture needs a larger
        // bounding box, so only growth is checked.
        if (c.size.isValid()) {
            EXPECT_EQ(pixmap.size(), c.size) << int(c.direction);
            EXPECT_EQ(pixmap.toImage().pixelColor(c.marked), mark) << int(c.direction);
        } else {
            EXPECT_GT(pixmap.width(), 23) << int(c.direction);
            EXPECT_GT(pixmap.height(), 20) << int(c.direction);
        }
    }
    // One past the last direction and one below the first type: values outside the enums must give
    // the default cursor.
    EXPECT_TRUE(isDefault(cursors.getAttackCursor(static_cast<Direction>(8))));
    EXPECT_TRUE(isDefault(cursors.getOther(static_cast<Type>(-1))));

    // Copies share the cursors.
    const CursorLibrary copy = cursors;
    EXPECT_EQ(copy.getCast().size(), 2);
}

TEST(CursorLibrary, MissingOrIncompleteSpritesGiveDefaultCursors)
{
    {
        // Without the cast sprite not even the combat cursors are built.
        SpritePack pack;
        pack.addSprite("wrcombat", QSize(40, 40), {{0, combatFrames(16)}});
        const Library library(pack);
        EXPECT_TRUE(isDefault(library.cursors.getOther(Type::Pointer)));
        EXPECT_TRUE(isDefault(library.cursors.getAttackCursor(Direction::T)));
        EXPECT_TRUE(library.cursors.getCast().isEmpty());
    }
    {
        // A cast sprite without group 0: no cursors, one message.
        SpritePack pack;
        pack.addSprite("wrcombat", QSize(40, 40), {{0, combatFrames(16)}});
        pack.addSprite("crspell", QSize(40, 40), {{1, {FrameSpec{QSize(31, 40), grey}}}});
        LogCapture    log;
        const Library library(pack);
        EXPECT_TRUE(isDefault(library.cursors.getOther(Type::Pointer)));
        EXPECT_TRUE(library.cursors.getCast().isEmpty());
        EXPECT_EQ(log.upTo(4).size(), 1u);
    }
    {
        // A short combat set keeps the cursors whose frames are there.
        SpritePack pack;
        // Frames 0 to 13 are there, so the pointer (frame 6, width 16) and the attack base (frame
        // 13, width 23) work, while ShootAlt lacks its frame 15.
        pack.addSprite("wrcombat", QSize(40, 40), {{0, combatFrames(14)}});
        pack.addSprite("crspell", QSize(40, 40), {{0, {FrameSpec{QSize(31, 40), grey}}}});
        LogCapture    log;
        const Library library(pack);
        EXPECT_EQ(library.cursors.getOther(Type::Pointer).pixmap().width(), 16);
        EXPECT_EQ(library.cursors.getAttackCursor(Direction::T).pixmap().width(), 23);
        EXPECT_TRUE(isDefault(library.cursors.getOther(Type::ShootAlt)));
        EXPECT_EQ(library.cursors.getCast().size(), 1);
        EXPECT_EQ(log.upTo(4).size(), 1u);
    }
}
