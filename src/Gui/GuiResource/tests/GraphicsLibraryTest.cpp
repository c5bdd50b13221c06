/*
 * Tests the graphics library on sprites written into a pack, through a resource library that
 * counts the lookups reaching it. SetUp makes the pack, the resource library and the graphics
 * library in that order, and tests that add files of their own make both libraries anew. The cases
 * cover shared loading, failures that are logged once and not retried, the bundling of misses into
 * one message, and the composing of frames, icons and movies. Missing ids are reported only when
 * the event loop runs or the library ends, so the log tests call processEvents before they
 * compare.
 */
#include "GraphicsLibrary.hpp"

#include "SpritePack.hpp"

#include <QCoreApplication>
#include <QMovie>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zarovia;
using Gui::GraphicsLibrary;
using Gui::IGraphicsLibrary;
using PixmapKey = IGraphicsLibrary::PixmapKey;
using Testing::FrameSpec;
using Testing::LogCapture;
using Testing::pixelColor;
using Testing::SpritePack;

namespace {

// Pure, opaque colours, so that a single pixel tells which frame was drawn and can be compared
// exactly.
const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);
const QColor green(0, 255, 0);

// "unit": canvas 8 x 6; group 0 holds a small red frame at 2, 1, a full blue frame, an empty
// frame and a full green frame.
class GraphicsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pack.addSprite("unit", QSize(8, 6),
            {{0,
                {FrameSpec{QSize(3, 2), red, QPoint(2, 1)}, FrameSpec{QSize(8, 6), blue},
                    FrameSpec{QSize(8, 6), blue, QPoint(1, 1), false}, FrameSpec{QSize(8, 6), green}}}});
        m_resources = m_pack.library();
        m_library   = std::make_unique<GraphicsLibrary>(m_resources.get());
    }

    QPixmap pixmap(const std::string& name, int group, int frame) const
    {
        return m_library->getPixmapByKey({name, group, frame})->get();
    }

    // Declared in the order of dependence: on teardown the graphics library ends before the
    // resources it points to.
    SpritePack                                        m_pack;
    std::shared_ptr<Testing::CountingResourceLibrary> m_resources;
    std::unique_ptr<GraphicsLibrary>                  m_library;
};

}

TEST_F(GraphicsLibraryTest, SpriteHandlesShareOneLoad)
{
    const auto first  = m_library->getObjectAnimation("unit");
    const auto second = m_library->getObjectAnimation("unit");
    // The handles are separate objects; only the loaded state behind them is shared.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->exists());
    // This has to come before the first get, because that load shows through the second handle as
    // well.
    EXPECT_FALSE(second->isPreloaded());

    const auto sprite = first->get();
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(second->isPreloaded());
    EXPECT_EQ(second->get(), sprite);
    EXPECT_TRUE(second->preload());
    EXPECT_EQ(sprite->getGroupsIds(), QList<int>{0});

    // Pixmaps reuse the cached sprite: the file is looked up once.
    const int lookups = m_resources->m_getCalls;
    EXPECT_FALSE(pixmap("unit", 0, 1).isNull());
    EXPECT_EQ(m_resources->m_getCalls, lookups);
}

TEST_F(GraphicsLibraryTest, MissingAndBrokenSpritesLogOnceAndAreNotRetried)
{
    // Three kinds of damage: a description that does not parse, one that parses but has no groups,
    // and one whose sheet is absent. Only the last still counts as loaded.
    m_pack.writeFile("broken.zrsprite.json", "{ not json");
    m_pack.writeFile("empty.zrsprite.json", "{\"groups\":[]}");
    m_pack.addSprite("nosheet", QSize(4, 4), {{0, {FrameSpec{QSize(4, 4), red}}}}, false);
    m_resources = m_pack.library();
    m_library   = std::make_unique<GraphicsLibrary>(m_resources.get());

    LogCapture log;
    const auto missing = m_library->getObjectAnimation("nosuch");
    EXPECT_FALSE(missing->exists());
    // Asked twice on purpose, and again through new handles and a pixmap below: all of these
    // together may leave just one report.
    EXPECT_FALSE(missing->preload());
    EXPECT_FALSE(missing->preload());
    EXPECT_FALSE(missing->isPreloaded());
    EXPECT_FALSE(m_library->getObjectAnimation("nosuch")->get());
    EXPECT_TRUE(pixmap("nosuch", 0, 0).isNull());

    const auto broken = m_library->getObjectAnimation("broken");
    EXPECT_TRUE(broken->exists()); // found, but it does not load
    EXPECT_FALSE(broken->get());
    EXPECT_FALSE(broken->preload());
    EXPECT_FALSE(m_library->getObjectAnimation("empty")->get());
    EXPECT_FALSE(m_library->getObjectAnimation("empty")->preload());

    // A sprite whose sheet is missing still loads; its frames are transparent canvases.
    const QPixmap noSheet = pixmap("nosheet", 0, 0);
    EXPECT_EQ(noSheet.size(), QSize(4, 4));
    EXPECT_EQ(pixelColor(noSheet, 1, 1).alpha(), 0);
    EXPECT_TRUE(m_library->getObjectAnimation("nosheet")->preload());

    const std::string brokenPath = "\"" + m_pack.descriptionPath("broken").string() + "\"";
    const std::string emptyPath  = "\"" + m_pack.descriptionPath("empty").string() + "\"";
    // One line each; the JSON reader adds its own line about the parse error.
    QCoreApplication::processEvents();
    const std::vector<Testing::LogLine> expected = {
        {5, "createSprite() failed for 1 sprite, their ids do not exist"},
        {7, "Missing sprite ids: \"nosuch\""},
        {3, "Failed to load sprite:" + brokenPath + ", Failed to read JSON"},
        {3, "Failed to load sprite:" + emptyPath + ", the sprite has no groups"},
        {4, "Failed to load sprite sheet:\"" + m_pack.descriptionPath("nosheet").string() + "\""},
    };
    const auto lines = log.lines();
    // Each line is counted by itself instead of comparing the whole log, as the JSON reader's own
    // line is not spelled out here.
    for (const auto& line : expected)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line.text;

    // After the first round nothing of it reaches the resource library again.
    const auto round = [&] {
        m_library->getObjectAnimation("broken")->get();
        m_library->getObjectAnimation("nosuch")->preload();
        pixmap("empty", 0, 0);
        m_library->getIcon({{"nosuch", 0, 0}})->get();
        return m_resources->m_fileExistsCalls + m_resources->m_getCalls;
    };
    // The first round may still cause lookups, for instance for the icon, which was not asked for
    // before. Its total is the baseline, and the counters must stand still in the two rounds after
    // it.
    const int lookups = round();
    EXPECT_EQ(round(), lookups);
    EXPECT_EQ(round(), lookups);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines(), lines);
}

// Before an import every sprite is missing: the misses of one pass of the event loop make one line
// with their number, and the first ids go to the debug level; what is left is told at the end.
TEST_F(GraphicsLibraryTest, MissingSpritesOfOnePassMakeOneLine)
{
    LogCapture log;
    // Twelve ids are two more than the message names, which brings out the "and 2 more" at its
    // end.
    for (int i = 0; i < 12; ++i)
        m_library->getPixmapByKey({"gone" + std::to_string(i), 0, 0})->get();
    // A sprite that does load in between neither joins the count nor sets off the report.
    m_library->getObjectAnimation("unit")->get();
    EXPECT_TRUE(log.lines().empty());
    QCoreApplication::processEvents();
    const std::vector<Testing::LogLine> first = {
        {5, "createSprite() failed for 12 sprites, their ids do not exist"},
        {7,
            "Missing sprite ids: \"gone0\", \"gone1\", \"gone2\", \"gone3\", \"gone4\", \"gone5\", \"gone6\", "
            "\"gone7\", \"gone8\", \"gone9\" and 2 more"},
    };
    EXPECT_EQ(log.lines(), first);

    // A later pass tells its own misses; those not reported yet are told when the library ends.
    log.clear();
    // An id that was reported before is not counted again, so the closing message speaks of 1
    // sprite, not 2.
    m_library->getObjectAnimation("gone0")->get(); // known already
    m_library->getObjectAnimation("late")->get();
    // Ending the library reports the waiting miss without the event loop. The processEvents
    // further down shows that no second report was left in the queue.
    m_library.reset();
    const std::vector<Testing::LogLine> last = {
        {5, "createSprite() failed for 1 sprite, their ids do not exist"},
        {7, "Missing sprite ids: \"late\""},
    };
    EXPECT_EQ(log.lines(), last);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines(), last);
}

TEST_F(GraphicsLibraryTest, FramesAreComposedOnTheCanvas)
{
    const QPixmap small = pixmap("unit", 0, 0);
    ASSERT_EQ(small.size(), QSize(8, 6));
    // The 3 x 2 frame at 2, 1 covers columns 2 to 4 and rows 1 to 2. So 2, 1 and 4, 2 are its
    // opposite corners, while 5, 1 and 2, 3 lie just outside it.
    EXPECT_EQ(pixelColor(small, 2, 1), red);
    EXPECT_EQ(pixelColor(small, 4, 2), red);
    for (const QPoint& outside : {QPoint(0, 0), QPoint(1, 1), QPoint(5, 1), QPoint(2, 3), QPoint(7, 5)})
        EXPECT_EQ(pixelColor(small, outside.x(), outside.y()).alpha(), 0) << outside.x() << "," << outside.y();

    const QPixmap full = pixmap("unit", 0, 1);
    EXPECT_EQ(full.size(), QSize(8, 6));
    EXPECT_EQ(pixelColor(full, 0, 0), blue);

    // A frame that exists but has no bitmap gives a transparent canvas, unlike the frames out of
    // range below, which give a null pixmap.
    const QPixmap empty = pixmap("unit", 0, 2);
    EXPECT_EQ(empty.size(), QSize(8, 6));
    EXPECT_EQ(pixelColor(empty, 1, 1).alpha(), 0);

    // Absent groups and frames out of range: the sprite exists, the pixmap is null.
    for (const PixmapKey& key : {PixmapKey{"unit", 5, 0}, PixmapKey{"unit", 0, -1}, PixmapKey{"unit", 0, 4}}) {
        // Group 5 is absent, -1 lies before the first frame and 4 is one past the last, as the
        // group has frames 0 to 3. Here exists speaks for the sprite, not for the frame.
        const auto handle = m_library->getPixmapByKey(key);
        EXPECT_TRUE(handle->exists());
        EXPECT_TRUE(handle->get().isNull());
        EXPECT_FALSE(handle->isPreloaded());
    }

    // Without a canvas size the frames are null pixmaps, which still counts as loaded.
    m_pack.addSprite("nocanvas", QSize(-1, -1), {{0, {FrameSpec{QSize(3, 2), red}}}});
    m_resources       = m_pack.library();
    m_library         = std::make_unique<GraphicsLibrary>(m_resources.get());
    const auto handle = m_library->getPixmapByKey({"nocanvas", 0, 0});
    EXPECT_TRUE(handle->get().isNull());
    EXPECT_TRUE(handle->isPreloaded());
}

TEST_F(GraphicsLibraryTest, IconModesFromTheKeys)
{
    // Asks for the sizes held for exactly this mode and state. QIcon::pixmap would fall back on
    // another entry and hide a gap.
    const auto hasPixmapFor = [](const QIcon& icon, QIcon::Mode mode, QIcon::State state) {
        return !icon.availableSizes(mode, state).isEmpty();
    };
    // Pixel 4, 2 is the last one inside the small red frame, so red, blue and green can all be
    // told apart there.
    const auto colourOf = [](const QIcon& icon, QIcon::Mode mode, QIcon::State state) {
        return pixelColor(icon.pixmap(QSize(8, 6), mode, state), 4, 2);
    };

    // Five keys for four places: blue, red, green and red go to normal, normal-on, disabled and
    // selected. The fifth, green, must be ignored, so selected stays red.
    const auto four = m_library->getIcon({{"unit", 0, 1}, {"unit", 0, 0}, {"unit", 0, 3}, {"unit", 0, 0}, {"unit", 0, 3}});
    EXPECT_TRUE(four->exists());
    const QIcon icon = four->get();
    EXPECT_TRUE(four->isPreloaded());
    EXPECT_EQ(colourOf(icon, QIcon::Normal, QIcon::Off), blue);
    EXPECT_EQ(colourOf(icon, QIcon::Normal, QIcon::On), red);
    EXPECT_EQ(colourOf(icon, QIcon::Disabled, QIcon::Off), green);
    EXPECT_EQ(colourOf(icon, QIcon::Selected, QIcon::Off), red);

    // An empty name adds nothing, and no resource has an empty id.
    const auto single = m_library->getIcon({{"unit", 0, 1}, {"", 0, 0}});
    // One key that is not found makes the whole icon not exist, yet get still delivers the pixmaps
    // that are there.
    EXPECT_FALSE(single->exists());
    const QIcon normalOnly = single->get();
    EXPECT_TRUE(hasPixmapFor(normalOnly, QIcon::Normal, QIcon::Off));
    EXPECT_FALSE(hasPixmapFor(normalOnly, QIcon::Normal, QIcon::On));

    // A null pixmap in a later place is left out; no keys at all give a null icon.
    const QIcon withMissing = m_library->getIcon({{"unit", 0, 1}, {"unit", 7, 0}, {"unit", 0, 3}})->get();
    // The gap stays where it is: the third key still fills the disabled place instead of moving up
    // to normal-on.
    EXPECT_FALSE(hasPixmapFor(withMissing, QIcon::Normal, QIcon::On));
    EXPECT_TRUE(hasPixmapFor(withMissing, QIcon::Disabled, QIcon::Off));
    const auto none = m_library->getIcon({});
    EXPECT_TRUE(none->exists());
    EXPECT_TRUE(none->get().isNull());
}

TEST_F(GraphicsLibraryTest, MoviesAreMadeOnEveryGet)
{
    // The content does not matter, since the test looks only at the lookup, the parent and the
    // file name and never plays the movie.
    m_pack.writeFile("intro.webp", "not a movie");
    m_resources = m_pack.library();
    m_library   = std::make_unique<GraphicsLibrary>(m_resources.get());

    QObject    parent;
    const auto intro = m_library->getVideo("intro");
    EXPECT_TRUE(intro->exists());
    // Both movies belong to the local parent, which deletes them at the end of the test.
    QMovie* first  = intro->get(&parent);
    QMovie* second = intro->get(&parent);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), &parent);
    EXPECT_EQ(first->fileName(), QString::fromStdString((m_pack.folder() / "intro.webp").string()));

    const auto missing = m_library->getVideo("nosuch");
    EXPECT_FALSE(missing->exists());
    // A movie handle has nothing to load ahead, so it counts as preloaded even when the id is
    // missing. Its get then returns a movie without a file, not a null pointer.
    EXPECT_TRUE(missing->isPreloaded());
    EXPECT_TRUE(missing->preload());
    QMovie* silent = missing->get(&parent);
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(silent->fileName().isEmpty());
    EXPECT_FALSE(silent->isValid());
}

TEST(GraphicsLibrary, SplitKeyFromString)
{
    struct Case {
        std::string text;
        PixmapKey   expected;
    };
    // More than three parts void both numbers but keep the name, so a:1:2:3 gives a, 0, 0. An
    // empty or non-numeric group reads as 0 while the frame after it still counts, as in x::7 and
    // x:y:3. A negative group is kept, and the escaped bytes are one UTF-8 letter that must come
    // through unchanged.
    const Case cases[] = {
        {"a:2:5", {"a", 2, 5}},
        {"a:5", {"a", 0, 5}},
        {"a", {"a", 0, 0}},
        {"a:1:2:3", {"a", 0, 0}},
        {"", {"", 0, 0}},
        {"x::7", {"x", 0, 7}},
        {"x:y:3", {"x", 0, 3}},
        {"x:-2:1", {"x", -2, 1}},
        {"\xC3\xBC:1", {"\xC3\xBC", 0, 1}},
        {":4", {"", 0, 4}},
    };
    // Splitting a key looks nothing up, so the library can do without resources here.
    GraphicsLibrary library(nullptr);
    for (const auto& c : cases) {
        const PixmapKey key = library.splitKeyFromString(c.text);
        EXPECT_EQ(key, c.expected) << c.text << " -> " << key.resourceName << ":" << key.group << ":" << key.frame;
    }
}
