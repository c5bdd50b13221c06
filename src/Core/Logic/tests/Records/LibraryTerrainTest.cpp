/*
 * Checks the tile offsets that a terrain record derives from its border counts, and how the record
 * is read and written. An offset is the sum of the counts of the kinds before it, starting from 0
 * in each of three groups. calculateBorderOffsets fills the offsets, and readRecord leaves them
 * filled as well, so the read tests look at counts and offsets together. Links are resolved
 * through a fake database, and the written form of the counts leaves the offsets out.
 */
#include "Records/LibraryTerrain.hpp"

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::FakeGameDatabase;

namespace {

using BT = LibraryTerrain::BorderType;

// Returns the offsets in the order of the kinds asked for, so the expected values can be plain
// lists. A kind without an entry gives -100, a value no test expects, so a missing offset can't
// pass for a 0. The lookup uses find because operator[] does not work on a const map.
std::vector<int32_t> offsetsOf(const LibraryTerrain::BorderCounts& borders, const std::vector<BT>& kinds)
{
    std::vector<int32_t> result;
    for (BT kind : kinds) {
        auto it = borders.offsets.find(kind);
        result.push_back(it == borders.offsets.end() ? -100 : it->second);
    }
    return result;
}

// The order in these three lists is the order in which the counts are summed. The expected offsets
// are matched to it by position, so reordering a list breaks them.
const std::vector<BT> simpleKinds{BT::TL, BT::L, BT::T, BT::BR, BT::TLS, BT::BRS};
const std::vector<BT> mixedKinds{BT::Mixed_DNND, BT::Mixed_DNNS, BT::Mixed_SNNS, BT::Mixed_NDSD, BT::Mixed_NSDD, BT::Mixed_NDNS,
    BT::Mixed_NNDS, BT::Mixed_NSDS, BT::Mixed_NDSS};
const std::vector<BT> specialKinds{
    BT::Special_DDDD, BT::Special_SSSS, BT::Special_DDDS, BT::Special_SSSD, BT::Special_NSSD, BT::Special_NDDS};

}

TEST(LibraryTerrainTest, BorderOffsets)
{
    struct Case {
        const char* name;
        // The setups capture nothing, which lets the lambdas convert to a plain function pointer.
        void (*setup)(LibraryTerrain::Presentation&);
        std::vector<int32_t> simple;
        std::vector<int32_t> mixed;
        std::vector<int32_t> special;
    };
    // The mixed and special offsets rise by one per kind, because the kinds before the last one
    // count 1 by default.
    const std::vector<int32_t> defMixed{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<int32_t> defSpecial{0, 1, 2, 3, 4, 5};
    // Simple kinds count 4, 4, 4, 4 and 2 before BRS, giving 0, 4, 8, 12, 16, 18. With rotations
    // TL, BR and TLS count four times and L and T twice, so the steps are 16, 8, 8, 16 and 8 and
    // the offsets 0, 16, 24, 32, 48, 56. The mixed and special groups don't change. A count for
    // Invalid adds nothing to the sums.
    const Case                 cases[] = {
                        {"defaults", [](LibraryTerrain::Presentation&) {}, {0, 4, 8, 12, 16, 18}, defMixed, defSpecial},
                        {"rotations", [](LibraryTerrain::Presentation& p) { p.hasRotations = true; }, {0, 16, 24, 32, 48, 56}, defMixed,
                            defSpecial},
                        {"TL count 2", [](LibraryTerrain::Presentation& p) { p.borderCounts.counts[BT::TL] = 2; }, {0, 2, 6, 10, 14, 16},
                            defMixed, defSpecial},
                        {"Mixed_DNNS count 3", [](LibraryTerrain::Presentation& p) { p.borderMixedCounts.counts[BT::Mixed_DNNS] = 3; },
                            {0, 4, 8, 12, 16, 18}, {0, 1, 4, 5, 6, 7, 8, 9, 10}, defSpecial},
                        {"unknown kind is ignored", [](LibraryTerrain::Presentation& p) { p.borderCounts.counts[BT::Invalid] = 7; },
                            {0, 4, 8, 12, 16, 18}, defMixed, defSpecial},
                        {"missing kind counts 0",
                            [](LibraryTerrain::Presentation& p) {
                // Without L nothing is added for it, so T starts at the same offset 4, and the
                // later kinds move down by 4. With no special counts, the six special offsets are
                // all 0.
                p.borderCounts.counts.erase(BT::L);
                p.borderSpecialCounts.counts.clear();
            },
                            {0, 4, 4, 8, 12, 14}, defMixed, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryTerrain terrain;
        c.setup(terrain.pres);
        // Has to come after the setup, since the offsets are worked out from the counts as they
        // stand at this call.
        terrain.calculateBorderOffsets();
        EXPECT_EQ(offsetsOf(terrain.pres.borderCounts, simpleKinds), c.simple);
        EXPECT_EQ(offsetsOf(terrain.pres.borderMixedCounts, mixedKinds), c.mixed);
        EXPECT_EQ(offsetsOf(terrain.pres.borderSpecialCounts, specialKinds), c.special);
    }
}

TEST(LibraryTerrainTest, BorderOffsetsAddMissingKindsAndKeepOthers)
{
    LibraryTerrain terrain;
    terrain.pres.borderCounts.counts.erase(BT::T);
    terrain.pres.borderCounts.offsets[BT::Center] = 42;
    // Changes both maps: T, erased above, returns to the counts with 0. The offset of Center, a
    // kind outside the summed order, is left at 42, and no entry is made for Invalid.
    terrain.calculateBorderOffsets();
    EXPECT_EQ(terrain.pres.borderCounts.counts.at(BT::T), 0);
    EXPECT_EQ(terrain.pres.borderCounts.offsets.at(BT::Center), 42);
    EXPECT_FALSE(terrain.pres.borderCounts.offsets.contains(BT::Invalid));
}

TEST(LibraryTerrainTest, EmptyRecordReadsDefaultsAndDerivesOffsets)
{
    LibraryTerrain terrain;
    // Any value but the default will do: the check for 100 below shows that an absent key resets
    // the member.
    terrain.moveCost = 1;
    readRecord(nullptr, terrain, M({}));
    EXPECT_EQ(terrain.legacyId, -1);
    EXPECT_EQ(terrain.moveCost, 100);
    EXPECT_FALSE(terrain.isObstacle);
    EXPECT_FALSE(terrain.extraLayer);
    EXPECT_EQ(terrain.tileBase, LibraryTerrain::TileBase::Dirt);
    EXPECT_EQ(terrain.nonUnderground, nullptr);
    EXPECT_EQ(terrain.bonusAll.rngMult, RngChanceMultiplier{});
    EXPECT_EQ(terrain.bonusAll.rngMult.luckNegative, BonusRatio(1, 1));
    const auto& p = terrain.pres;
    for (int32_t v : {p.dirtBorderTilesOffset, p.sandBorderTilesOffset, p.mixedBorderTilesOffset, p.specialBorderTilesOffset,
             p.centerTilesOffset, p.centerTilesCount, p.centerTilesClearCount})
        EXPECT_EQ(v, -1);
    // The offsets are filled although the test does not call calculateBorderOffsets; reading has
    // done it.
    EXPECT_EQ(offsetsOf(p.borderCounts, simpleKinds), (std::vector<int32_t>{0, 4, 8, 12, 16, 18}));
    EXPECT_EQ(offsetsOf(p.borderMixedCounts, mixedKinds), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(offsetsOf(p.borderSpecialCounts, specialKinds), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(LibraryTerrainTest, ReadsCountsEnumsListsAndLinks)
{
    LibraryTerrain   lava;
    FakeGameDatabase db;
    db.container<LibraryTerrain>().add("lava", &lava);

    LibraryTerrain terrain;
    // "single" in the tree is text and not a list, so this entry has to survive the read.
    terrain.pres.backgroundsBattle = {"old"};
    readRecord(&db, terrain,
        M({
            {"tileBase", S("Sand")},
            {"nonUnderground", S("lava")},
            {"bonusAll", M({{"rngMult", M({{"luckPositive", S("2/4")}})}})},
            {"pres",
                M({
                    {"borderCounts", M({{"TL", S(2)}, {"nope", S(9)}})},
                    {"borderMixedCounts", M({{"Mixed_DNNS", S(3)}})},
                    {"backgroundsBattle", S("single")},
                    {"minimapBlocked", L({S(1), S(2)})},
                    {"centerTilesCount", S(12)},
                })},
        }));
    EXPECT_EQ(terrain.tileBase, LibraryTerrain::TileBase::Sand);
    EXPECT_EQ(terrain.nonUnderground, &lava);
    EXPECT_EQ(terrain.bonusAll.rngMult.luckPositive, BonusRatio(1, 2));
    EXPECT_EQ(terrain.bonusAll.rngMult.moralePositive, BonusRatio(1, 1));

    const auto& p = terrain.pres;
    // The counts are merged into the defaults: TL changes from 4 to 2, and kinds absent from the
    // tree keep their counts. The unknown name "nope" is stored under Invalid with its 9, but it
    // does not shift the offsets checked next.
    EXPECT_EQ(p.borderCounts.counts,
        (std::map<BT, int32_t>{{BT::Invalid, 9}, {BT::TL, 2}, {BT::L, 4}, {BT::T, 4}, {BT::BR, 4}, {BT::TLS, 2}, {BT::BRS, 2}}));
    EXPECT_EQ(offsetsOf(p.borderCounts, simpleKinds), (std::vector<int32_t>{0, 2, 6, 10, 14, 16}));
    EXPECT_EQ(offsetsOf(p.borderMixedCounts, mixedKinds), (std::vector<int32_t>{0, 1, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(p.backgroundsBattle, (std::vector<std::string>{"old"}));
    EXPECT_EQ(p.minimapBlocked, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(p.centerTilesCount, 12);
    EXPECT_EQ(p.centerTilesOffset, -1);
}

TEST(LibraryTerrainTest, EnumFallbacksAndFailures)
{
    LibraryTerrain terrain;
    // "sand" differs from "Sand" by case and gives the fallback None, not Dirt, which stands for
    // an absent key. A number gives None as well.
    readRecord(nullptr, terrain, M({{"tileBase", S("sand")}}));
    EXPECT_EQ(terrain.tileBase, LibraryTerrain::TileBase::None);
    readRecord(nullptr, terrain, M({{"tileBase", S(2)}}));
    EXPECT_EQ(terrain.tileBase, LibraryTerrain::TileBase::None);

    FakeGameDatabase db;
    struct Case {
        const char*  name;
        PropertyTree tree;
        const char*  message;
    };
    const Case cases[] = {
        {"unknown link", M({{"nonUnderground", S("nowhere")}}), "Invalid object key 'nowhere' in the link."},
        {"bonus not a map", M({{"bonusAll", S("x")}}), "Invalid variant access, map expected"},
        {"pres not a map", M({{"pres", L({})}}), "Invalid variant access, map expected"},
        {"count not a scalar", M({{"pres", M({{"borderCounts", M({{"TL", L({})}})}})}}),
            "Invalid variant access, scalar expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so values left by a read that failed halfway can't reach the
        // next one.
        LibraryTerrain t;
        try {
            readRecord(&db, t, c.tree);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(LibraryTerrainTest, BorderCountsAreWrittenAsTheCountsAlone)
{
    LibraryTerrain terrain;
    readRecord(nullptr, terrain, M({{"pres", M({{"borderCounts", M({{"TL", S(2)}})}})}}));

    PropertyTree                                  written;
    const Kestrum::Reflection::PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    writer.writeStruct(terrain, written);
    // The counts are compared with the default as one value. TL differs, so all six are written
    // even though omitDefaults is on and the other five are defaults.
    EXPECT_EQ(
        written["pres"]["borderCounts"], M({{"BR", S(4)}, {"BRS", S(2)}, {"L", S(4)}, {"T", S(4)}, {"TL", S(2)}, {"TLS", S(2)}}));

    LibraryTerrain reread;
    readRecord(nullptr, reread, written);
    EXPECT_EQ(reread.pres, terrain.pres);
}
