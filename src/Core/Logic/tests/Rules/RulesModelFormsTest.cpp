// Stored forms of the adventure, battle-plan and replay types.

#include "Rules/AdventureArmy.hpp"
#include "Battle/BattleFieldPreset.hpp"
#include "Battle/BattleReplayData.hpp"
#include "Reflection/CoreJson.hpp"
#include "FakeGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::FakeGameDatabase;
using Reader = Zarovia::CoreJson::Reader;
using Writer = Zarovia::CoreJson::Writer;

namespace {

// Leaves out members that equal their defaults, which is the compact form most tests compare.
const Writer omitting{.resetTarget = true, .omitDefaults = true};
// Writes members even at their defaults, so it can show differences that the compact form hides.
const Writer full{.resetTarget = true, .omitDefaults = false};

// Makes the std::string explicitly, so that S receives text and not a bare character pointer.
PropertyTree T(const char* text)
{
    return S(std::string(text));
}

// Gives each test a small database whose containers point at records owned by the fixture. Links
// are stored as ids and read back as addresses, so a test can compare a link with the address of a
// record.
class RulesModelFormsTest : public ::testing::Test {
protected:
    // The ids have to be set before the add calls, as they are used as the keys for lookup.
    RulesModelFormsTest()
    {
        pike.id   = "unit.pike";
        axe.id    = "art.axe";
        ring.id   = "art.ring";
        bolt.id   = "spell.bolt";
        haste.id  = "spell.haste";
        wisdom.id = "skill.wisdom";
        hero.id   = "hero.valeska";
        db.container<LibraryUnit>().add(pike.id, &pike);
        db.container<LibraryArtifact>().add(axe.id, &axe);
        db.container<LibraryArtifact>().add(ring.id, &ring);
        db.container<LibrarySpell>().add(bolt.id, &bolt);
        db.container<LibrarySpell>().add(haste.id, &haste);
        db.container<LibrarySecondarySkill>().add(wisdom.id, &wisdom);
        db.container<LibraryHero>().add(hero.id, &hero);
    }

    // Writes into a fresh tree, so nothing from an earlier write can slip into a comparison.
    template<class V>
    PropertyTree write(const V& value, const Writer& writer = omitting) const
    {
        PropertyTree tree;
        writer.writeStruct(value, tree);
        return tree;
    }

    // The value passed in is the state before the read. Tests use it to see which members a read
    // replaces, merges or leaves alone, and the caller's own object stays untouched because it is
    // copied.
    template<class V>
    V read(const PropertyTree& tree, V value = V()) const
    {
        filling().readStruct(tree, value);
        return value;
    }

    // The reader keeps a pointer to the fixture's database and must not outlive the fixture.
    Reader filling() const { return {.fillDefaults = true, .database = &db}; }

    LibraryUnit           pike;
    LibraryArtifact       axe, ring;
    LibrarySpell          bolt, haste;
    LibrarySecondarySkill wisdom;
    LibraryHero           hero;
    // Declared last and so destroyed first, before the records its containers point to.
    FakeGameDatabase      db;
};

TEST_F(RulesModelFormsTest, ArmyOmitsDefaults)
{
    // The nested hero is written even when nothing in it differs from the defaults, while the
    // empty squad is dropped.
    EXPECT_EQ(write(AdventureArmy()), M({{"hero", M({})}}));
    const AdventureArmy back = read<AdventureArmy>(M({{"hero", M({})}}));
    // Both sides are compared in the full form, since the compact form would hide a member that
    // came back with a wrong default and one that was never read.
    EXPECT_EQ(write(back, full), write(AdventureArmy(), full));

    // An empty squad is left out whatever its formation flag; inside a squad the flag is stored.
    AdventureArmy compact;
    compact.squad.useCompactFormation = true;
    EXPECT_EQ(write(compact), M({{"hero", M({})}}));
    // The flag is therefore lost on the way through an army without stacks and comes back as
    // false.
    EXPECT_FALSE(read<AdventureArmy>(write(compact)).squad.useCompactFormation);
    EXPECT_EQ(write(compact.squad), M({{"useCompactFormation", S(true)}}));

    AdventureArmy army;
    army.squad.stacks               = {AdventureStack(&pike, 12), AdventureStack(nullptr, 0)};
    // The default of r is -1, so 0 is a real value and has to be stored. It is the one member the
    // second stack writes.
    army.squad.stacks[1].r          = 0;
    army.hero.newBornHero           = false;
    army.hero.levelupsWithoutWisdom = 0;
    // This equals the default, unlike the two values set above it, and so it is missing from the
    // expected tree.
    army.hero.levelupsWithoutSchool = 1;
    // Larger than 32 bits can hold, which checks that experience is stored and read as a 64-bit
    // number.
    army.hero.experience            = 5'000'000'000;
    army.hero.library               = &hero;
    const PropertyTree expected     = M({
            {"hero",
                M({{"newBornHero", S(false)}, {"levelupsWithoutWisdom", S(0)}, {"experience", S(int64_t(5'000'000'000))},
                    {"library", T("hero.valeska")}})},
            {"squad", M({{"stacks", L({M({{"n", S(12)}, {"id", T("unit.pike")}}), M({{"r", S(0)}})})}})},
    });
    EXPECT_EQ(write(army), expected);

    const AdventureArmy again = read<AdventureArmy>(expected);
    EXPECT_EQ(again.squad, army.squad);
    EXPECT_EQ(again.hero.experience, 5'000'000'000);
    EXPECT_EQ(again.hero.library, &hero);
    EXPECT_FALSE(again.hero.newBornHero);
    EXPECT_EQ(again.hero.levelupsWithoutWisdom, 0);
    // Writing the result again also covers the members that are not compared one by one.
    EXPECT_EQ(write(again), expected);

    // Without omission every member is there, the unset stack link as an empty id.
    const PropertyTree stack = write(AdventureStack(), full);
    EXPECT_EQ(stack, M({{"n", S(0)}, {"id", T("")}, {"r", S(-1)}}));
    // Two entries, hero and squad: the full form keeps even the squad without stacks.
    EXPECT_EQ(write(AdventureArmy(), full).getMap().size(), 2u);

    // An int keeps the low 32 bits of a larger number.
    EXPECT_EQ(read<AdventureStack>(M({{"n", S(int64_t(0x100000005))}})).count, 5);
}

TEST_F(RulesModelFormsTest, HeroListsAndMaps)
{
    AdventureHero h;
    h.artifactsOn               = {{ArtifactSlotType::Sword, &axe}, {ArtifactSlotType::Ring1, &ring}};
    h.artifactsBag              = {{&ring, 2}};
    // The same artifact twice, because a list has to keep duplicates, unlike the bag map, which
    // counts them under one key.
    h.artifactsBagList          = {&axe, &axe};
    h.secSkills                 = {{&wisdom, 2}};
    // Given as haste, then bolt, but written the other way round: this is a set, and the order of
    // insertion is lost.
    h.spellbook                 = {&haste, &bolt};
    h.hasSpellBook              = true;
    const PropertyTree tree     = write(h);
    // Maps become lists of key and value pairs, with links and slot types stored by name.
    const PropertyTree expected = M({
        {"artifactsOn",
            L({M({{"key", T("sword")}, {"value", T("art.axe")}}), M({{"key", T("ring1")}, {"value", T("art.ring")}})})},
        {"artifactsBag", L({M({{"key", T("art.ring")}, {"value", S(2)}})})},
        {"artifactsBagList", L({T("art.axe"), T("art.axe")})},
        {"secSkills", L({M({{"skillId", T("skill.wisdom")}, {"level", S(2)}})})},
        {"spellbook", L({T("spell.bolt"), T("spell.haste")})},
        {"hasSpellBook", S(true)},
    });
    EXPECT_EQ(tree, expected);

    // The comparisons hold only if each id was resolved to the very record it was written from.
    const AdventureHero back = read<AdventureHero>(tree);
    EXPECT_EQ(back.artifactsOn, h.artifactsOn);
    EXPECT_EQ(back.artifactsBag, h.artifactsBag);
    EXPECT_EQ(back.artifactsBagList, h.artifactsBagList);
    EXPECT_EQ(back.secSkills, h.secSkills);
    EXPECT_EQ(back.spellbook, h.spellbook);

    // The bag is merged into what the hero holds; the lists and the spell book are replaced.
    AdventureHero held;
    held.artifactsBag     = {{&axe, 1}, {&ring, 7}};
    held.artifactsBagList = {&ring};
    held.secSkills        = {{nullptr, 1}, {nullptr, 0}};
    held.spellbook        = {&bolt};
    const AdventureHero merged =
        read<AdventureHero>(M({{"artifactsBag", L({M({{"key", T("art.ring")}, {"value", S(3)}})})}, {"artifactsBagList", L({})},
                                {"secSkills", L({M({{"level", S(1)}})})}, {"spellbook", L({T("spell.haste")})}}),
            held);
    // The ring's count is overwritten with 3 and not added to the 7 held before, and the axe stays
    // as the tree does not mention it.
    EXPECT_EQ(merged.artifactsBag, (std::map<LibraryArtifactConstPtr, int32_t>{{&axe, 1}, {&ring, 3}}));
    EXPECT_TRUE(merged.artifactsBagList.empty());
    // Two skills were held and one is read, so the list shrinks to one. Its missing skillId leaves
    // the link null.
    EXPECT_EQ(merged.secSkills, (std::vector<HeroSkill>{{nullptr, 1}}));
    EXPECT_EQ(merged.spellbook, (std::set<LibrarySpellConstPtr>{&haste}));

    // Unknown slot names read as the slot without a name; two of them collapse into one entry,
    // the later value winning, which is written back with an empty name.
    const AdventureHero slots = read<AdventureHero>(M({{"artifactsOn",
        L({M({{"key", T("wing")}, {"value", T("art.axe")}}), M({{"key", T("Sword")}, {"value", T("art.ring")}})})}}));
    // Slot names are case-sensitive, so "Sword" is as unknown as "wing", and the ring read second
    // replaces the axe.
    EXPECT_EQ(slots.artifactsOn, (std::map<ArtifactSlotType, LibraryArtifactConstPtr>{{ArtifactSlotType::Invalid, &ring}}));
    EXPECT_EQ(write(slots)["artifactsOn"], L({M({{"key", T("")}, {"value", T("art.ring")}})}));

    // A non-list where a list is expected leaves the member as it is.
    AdventureSquad squad;
    squad.stacks = {AdventureStack(&pike, 3)};
    EXPECT_EQ(read<AdventureSquad>(M({{"stacks", S(5)}}), squad).stacks, squad.stacks);
    // An empty list is still a list, so it does clear the stacks.
    EXPECT_TRUE(read<AdventureSquad>(M({{"stacks", L({})}}), squad).stacks.empty());
}

// Reading failures: the message, and what the value holds afterwards.
TEST_F(RulesModelFormsTest, ReadErrors)
{
    // The check is optional and sees the hero as the failed read left it.
    struct Case {
        const char*                               name;
        PropertyTree                              hero;
        std::string                               error;
        std::function<void(const AdventureHero&)> check;
    };
    // A failed read is not rolled back. Entries before the bad one stay, and later ones such as
    // "spell.haste" are not reached.
    const std::vector<Case> cases{
        {"unknown link", M({{"library", T("hero.nobody")}}), "Invalid object key 'hero.nobody' in the link.",
            [](const AdventureHero& h) { EXPECT_EQ(h.library, nullptr); }},
        {"unknown bag key keeps earlier entries",
            M({{"artifactsBag", L({M({{"key", T("art.axe")}, {"value", S(1)}}), M({{"key", T("art.none")}, {"value", S(1)}})})}}),
            "Invalid object key 'art.none' in the link.",
            [this](const AdventureHero& h) {
                EXPECT_EQ(h.artifactsBag, (std::map<LibraryArtifactConstPtr, int32_t>{{&axe, 1}}));
            }},
        {"unknown worn artifact", M({{"artifactsOn", L({M({{"key", T("helm")}, {"value", T("art.none")}})})}}),
            "Invalid object key 'art.none' in the link.", nullptr},
        {"unknown spell keeps the spells read", M({{"spellbook", L({T("spell.bolt"), T("spell.none"), T("spell.haste")})}}),
            "Invalid object key 'spell.none' in the link.",
            [this](const AdventureHero& h) { EXPECT_EQ(h.spellbook, (std::set<LibrarySpellConstPtr>{&bolt})); }},
        {"struct is not a map", M({{"primary", L({})}}), "Invalid variant access, map expected", nullptr},
        {"list element is not a map", M({{"secSkills", L({S(1)})}}), "Invalid variant access, map expected", nullptr},
        {"int is not a scalar", M({{"level", M({})}}), "Invalid variant access, scalar expected", nullptr},
        {"link is not a scalar", M({{"library", L({})}}), "Invalid variant access, scalar expected", nullptr},
        {"bag value is not a scalar", M({{"artifactsBag", L({M({{"key", T("art.axe")}, {"value", L({})}})})}}),
            "Invalid variant access, scalar expected", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdventureHero h;
        h.level = 3;
        try {
            filling().readStruct(c.hero, h);
            // Does not end the test, so the check below still runs and the other cases follow.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        // Cases without a check hold an empty function, and calling that would throw.
        if (c.check)
            c.check(h);
    }

    // An empty id is an unset link, without lookup and without error.
    AdventureHero h;
    // Set beforehand, so that the null afterwards proves the read cleared the link and did not
    // just skip it.
    h.library = &hero;
    filling().readStruct(M({{"library", T("")}}), h);
    EXPECT_EQ(h.library, nullptr);

    AdventureHero noKey;
    // An entry without a key is an error, unlike a skill without its skillId, which reads as an
    // unset link.
    EXPECT_THROW(filling().readStruct(M({{"artifactsBag", L({M({{"value", S(1)}})})}}), noKey), std::runtime_error);
}

TEST_F(RulesModelFormsTest, BattlePlansAndPlaces)
{
    // Unset cells inside a written list are empty maps; a default attack target is not written.
    BattleFieldPreset preset;
    // The cell must still take its place in the list, or the number of obstacles would change on
    // reading.
    preset.obstacles = {BattlePosition()};
    EXPECT_EQ(write(preset), M({{"obstacles", L({M({})})}, {"field", M({})}}));

    BattlePlanAttackParams attack;
    attack.dir = BattleAttackDirection::TL;
    EXPECT_EQ(write(attack), M({{"dir", T("TL")}}));
    // A direction without a name is written as "" and reads back as -1.
    const PropertyTree none = write(BattlePlanAttackParams(), full);
    EXPECT_EQ(none["dir"], T(""));
    EXPECT_EQ(none["alt"], T("none"));
    // The read starts from an attack with the direction TL, so equality with the default shows
    // that "" really overwrote it.
    EXPECT_EQ(read<BattlePlanAttackParams>(none, attack), BattlePlanAttackParams());
    // Direction names are upper case, so "tl" is unknown and gives None. The number given for
    // "alt" raises no error either.
    EXPECT_EQ(read<BattlePlanAttackParams>(M({{"dir", T("tl")}, {"alt", S(1)}})).dir, BattleAttackDirection::None);

    BattlePlanCastParams cast;
    cast.spell      = &bolt;
    cast.isUnitCast = true;
    EXPECT_EQ(write(cast), M({{"spell", T("spell.bolt")}, {"isUnitCast", S(true)}}));
    // Equality covers the members that were left out, which have to come back at their defaults.
    EXPECT_EQ(read<BattlePlanCastParams>(write(cast)), cast);

    // A large defender's place: the second cell follows from the three stored properties.
    BattlePlanMoveParams move;
    move.target.setLarge(true);
    move.target.setSight(BattlePositionExtended::Sight::tl);
    move.target.setMainPos({6, 3});
    const PropertyTree tree = write(move);
    EXPECT_EQ(tree, M({{"target", M({{"main", M({{"x", S(6)}, {"y", S(3)}})}, {"sight", T("tl")}, {"large", S(true)}})}}));
    const BattlePlanMoveParams back = read<BattlePlanMoveParams>(tree);
    // With the sight tl the second cell lies one to the left of the main cell: (6, 3) gives (5,
    // 3). It is not in the tree and is worked out again on reading.
    EXPECT_EQ(back.target.getSecondaryPos(), BattlePosition(5, 3));
    EXPECT_EQ(back, move);
    EXPECT_EQ(back.targetDbg, BattlePositionExtended());

    // Without filling, absent keys keep the current value; each property goes through its setter.
    BattlePlanMoveParams kept = move;
    // The tree changes only the sight, so the main cell and the large flag survive. The second
    // cell moves from (5, 3) to (7, 3), which would not happen if the sight were set past its
    // setter.
    Reader{.database = &db}.readStruct(M({{"target", M({{"sight", T("tr")}})}}), kept);
    EXPECT_EQ(kept.target.getMainPos(), BattlePosition(6, 3));
    EXPECT_EQ(kept.target.getSecondaryPos(), BattlePosition(7, 3));
    // With filling, the place starts over from the default: a small stack at the unset cell.
    const BattlePlanMoveParams filled = read<BattlePlanMoveParams>(M({{"target", M({{"sight", T("tl")}})}}), move);
    EXPECT_EQ(filled.target.getMainPos(), BattlePosition());
    EXPECT_FALSE(filled.target.isLarge());
    EXPECT_EQ(filled.target.getSight(), BattlePositionExtended::Sight::tl);
}

TEST_F(RulesModelFormsTest, ReplayRecords)
{
    using Record = BattleReplayData::EventRecord;
    using Type   = BattleReplayData::EventType;
    // The three parameter structs are written as empty maps whatever the type is.
    EXPECT_EQ(write(Record{.type = Type::guard}), M({{"type", T("guard")}, {"move", M({})}, {"attack", M({})}, {"cast", M({})}}));
    for (Type type : {Type::guard, Type::wait, Type::move, Type::cast}) {
        Record record{.type = type};
        // Set for each type, so the round trip also shows that the cast parameters are kept on
        // records that are not casts.
        record.cast.spell = &haste;
        EXPECT_EQ(read<Record>(write(record)), record);
    }
    // A record without "type" keeps the default, which is no command.
    EXPECT_EQ(read<Record>(M({{"move", M({})}})).type, static_cast<Type>(4));
}

// A damaged record type must never turn into another command.
TEST_F(RulesModelFormsTest, ReplayRecordTypeMustBeACommandName)
{
    struct Case {
        PropertyTree type;
        std::string  shown;
    };
    // Strings are shown in quotes and other scalars bare, so the text "2" and the number 2 would
    // look different in the message. Maps and lists are named by their kind. A number is refused
    // even where it might match an enumerator.
    const std::vector<Case> cases{
        {T("jump"), "\"jump\""},
        {T(""), "\"\""},
        {T("Guard"), "\"Guard\""},
        {S(2), "2"},
        {S(true), "true"},
        {PropertyTree(), "null"},
        {M({}), "a map"},
        {L({T("move")}), "a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        BattleReplayData::EventRecord record;
        try {
            filling().readStruct(M({{"type", c.type}}), record);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The whole message is compared, so adding or renaming a command means changing this
            // text as well.
            EXPECT_EQ(std::string(error.what()),
                "Invalid event type " + c.shown
                    + " in the replay record, expected one of \"guard\", \"wait\", \"move\", \"cast\"");
        }
    }

    // A value without a name is written as "", which then fails to read.
    const PropertyTree written = write(BattleReplayData::EventRecord(), full);
    // A default record thus reads back if "type" is absent, but not if it was written in full.
    EXPECT_EQ(written["type"], T(""));
    BattleReplayData::EventRecord record;
    EXPECT_THROW(filling().readStruct(written, record), std::runtime_error);

    // Every other enumeration keeps falling back on an unknown name.
    EXPECT_EQ(read<BattleFieldPreset>(M({{"layout", T("island")}})).layout, BattleFieldPreset::Layout::Standard);
    EXPECT_EQ(read<BattlePlanAttackParams>(M({{"alt", T("sideways")}})).alt, BattlePlanAttackParams::Alteration::none);
}

}
