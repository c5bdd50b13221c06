// The placeholder battle sprites of the shipped pack, which units without a sprite of their own
// stand as: every group the field plays, a figure on its hex facing right, the wide one over two.

#include "AnimationSequencer.hpp"
#include "BattleFieldItem.hpp"
#include "BattleStackSpriteItem.hpp"

#include "ContentDatabase.hpp"
#include "GraphicsLibrary.hpp"
#include "GuiUnit.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordingMusicBox.hpp"
#include "TestAppSettings.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

using namespace Zarovia;
using namespace Zarovia::Gui;
using A = AnimationSequencer;

namespace {

// The shipped databases with the shipped pack's pictures only, as before any import.
struct ShippedPictures {
    explicit ShippedPictures(const std::string& database)
        : graphics(Testing::contentDatabases().library.get())
        , provider(Testing::contentDatabase(database), &musicBox, &graphics, &settings, nullptr)
    { }

    const GuiUnit* unit(const std::string& id) const
    {
        const Core::LibraryUnit* record = provider.database()->units()->find(id);
        return record ? provider.units()->find(record) : nullptr;
    }

    Testing::RecordingMusicBox musicBox;
    Testing::TestAppSettings   settings;
    GraphicsLibrary            graphics;
    LibraryModelsProvider      provider;
};

// The box of a frame's visible pixels around the canvas centre, where the field puts the stack's
// centre.
QRect visibleAroundCentre(const ISprite::SpriteSequence& sequence, int frame)
{
    const ISprite::SpriteFrame& f     = sequence.m_frames[frame];
    const QImage                image = f.m_pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int                         left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                left   = std::min(left, x);
                right  = std::max(right, x);
                top    = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const QPoint centre(sequence.m_boundarySize.width() / 2, sequence.m_boundarySize.height() / 2);
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(f.m_padding - centre);
}

const int s_playedGroups[] = {A::Moving, A::Idle, A::Standing, A::Hit, A::Defend, A::Death, A::Turn, A::AttackUp,
    A::AttackStraight, A::AttackDown, A::ShootUp, A::ShootStraight, A::ShootDown, A::StartMoving, A::StopMoving};

}

TEST(StubSprites, UnitsWithoutASpriteStandAsTheStubWithEveryGroupTheFieldPlays)
{
    // A Cove and a Factory unit name no battle sprite; the pikeman names one that only an import
    // gives; the cavalier is large.
    struct Case {
        const char* unit;
        bool        wide;
    };
    const Case            cases[] = {{"sod.unit.pikeman", false}, {"sod.unit.cavalier", true}, {"hota.unit.nymph", false}};
    const ShippedPictures pictures("hota_factory");
    std::vector<const Core::LibraryUnit*> factory;
    for (const Core::LibraryUnit* unit : pictures.provider.database()->units()->records())
        if (unit->factionId && unit->factionId->id == "hota.faction.factory")
            factory.push_back(unit);
    ASSERT_FALSE(factory.empty());

    std::vector<std::pair<std::string, bool>> units;
    for (const Case& c : cases)
        units.emplace_back(c.unit, c.wide);
    units.emplace_back(factory.front()->id, factory.front()->traits.large);

    IAppSettings::Battle settings;
    A                    sequencer(settings, nullptr);
    for (const auto& [id, wide] : units) {
        const GuiUnit* unit = pictures.unit(id);
        ASSERT_TRUE(unit) << id;
        EXPECT_EQ(unit->getSource()->traits.large, wide) << id;
        EXPECT_FALSE(unit->hasOwnBattleSprite()) << id;
        const ISpritePtr sprite = unit->getBattleSprite();
        ASSERT_TRUE(sprite) << id;
        EXPECT_EQ(sprite, pictures.graphics.getObjectAnimation(wide ? "stub_unit_wide" : "stub_unit_normal")->get()) << id;

        BattleStackSpriteItem item(sprite, BattleFieldItem::s_cellPitch, nullptr);
        Core::BattleStack     stack;
        auto&                 handle = sequencer.addHandle(&item, &stack);
        for (const int group : s_playedGroups) {
            const ISprite::SpriteSequencePtr sequence = sprite->getFramesForGroup(group);
            ASSERT_TRUE(sequence) << id << " " << group;
            ASSERT_FALSE(sequence->m_frames.empty()) << id << " " << group;
            EXPECT_GT(handle.animDuration(group), 0) << id << " " << group;
            for (int frame = 0; frame < sequence->m_frames.size(); ++frame)
                EXPECT_FALSE(sequence->m_frames[frame].m_pixmap.isNull()) << id << " " << group << ":" << frame;
        }
    }
}

TEST(StubSprites, TheFigureStandsOnItsHexesFacesRightAndMoves)
{
    const ShippedPictures pictures("sod_base");
    for (const bool wide : {false, true}) {
        const ISpritePtr sprite = pictures.graphics.getObjectAnimation(wide ? "stub_unit_wide" : "stub_unit_normal")->get();
        ASSERT_TRUE(sprite) << wide;
        const ISprite::SpriteSequencePtr standing = sprite->getFramesForGroup(A::Standing);
        ASSERT_TRUE(standing) << wide;
        // Where the field puts it: the canvas centre at the stack's centre moved by the stacks'
        // offset.
        const QRect body = visibleAroundCentre(*standing, 0).translated(0, BattleFieldItem::s_stacksOffsetY);
        // The feet within the hex's half height below its centre, the figure above them; one hex
        // wide, or two (the stack's centre lies between the two hexes).
        EXPECT_GE(body.bottom(), 0) << wide;
        EXPECT_LE(body.bottom(), BattleFieldItem::s_halfHeight) << wide;
        EXPECT_GT(body.height(), 50) << wide;
        const int hexes = wide ? 2 : 1;
        EXPECT_GT(body.width(), BattleFieldItem::s_cellPitch * hexes * 3 / 4) << wide;
        EXPECT_LT(body.width(), BattleFieldItem::s_cellPitch * (hexes + 1)) << wide;

        // It faces right: a straight attack reaches farther right than it stands, not farther left.
        const ISprite::SpriteSequencePtr attack = sprite->getFramesForGroup(A::AttackStraight);
        QRect                            reach;
        for (int frame = 0; frame < attack->m_frames.size(); ++frame)
            reach |= visibleAroundCentre(*attack, frame).translated(0, BattleFieldItem::s_stacksOffsetY);
        EXPECT_GT(reach.right(), body.right()) << wide;
        EXPECT_LE(reach.left(), body.left() + 2) << wide;
        EXPECT_GE(reach.left(), body.left() - 6) << wide;

        // The frames of moving, being hit and dying differ from one another and from standing.
        for (const int group : {A::Moving, A::Hit, A::Death}) {
            const ISprite::SpriteSequencePtr sequence = sprite->getFramesForGroup(group);
            const QImage                     still    = standing->m_frames[0].m_pixmap.toImage();
            EXPECT_NE(sequence->m_frames.front().m_pixmap.toImage(), sequence->m_frames.back().m_pixmap.toImage())
                << wide << " " << group;
            EXPECT_NE(sequence->m_frames.back().m_pixmap.toImage(), still) << wide << " " << group;
        }
        // Dying ends lower than it stands.
        const ISprite::SpriteSequencePtr death = sprite->getFramesForGroup(A::Death);
        EXPECT_GT(visibleAroundCentre(*death, death->m_frames.size() - 1).translated(0, BattleFieldItem::s_stacksOffsetY).top(),
            body.top() + 20)
            << wide;
    }
}
