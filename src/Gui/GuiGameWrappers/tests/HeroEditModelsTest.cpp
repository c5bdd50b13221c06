/*
 * Tests the item models through which a hero's bag, worn artifacts, secondary skills and spell
 * book are edited. Library records go into source models, an edit model is built over a source
 * model and a hero, and the tests write with setData and then compare the hero's own containers,
 * the data read back and the dataChanged signals. A ModelChecker is created before the edits and
 * asked for its failures at the end. The last test does the same kind of editing on the shipped
 * database, through the models that a GuiAdventureHero hands out.
 */
#include "GuiAdventureArmy.hpp"
#include "HeroEditModels.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "ContentDatabase.hpp"
#include "GuiTestServices.hpp"
#include "ModelTestUtils.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Rules/AdventureArmy.hpp"

#include <QtCore/QStringList>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::GuiTestServices;
using Testing::ModelChecker;

namespace {

using Slot = Core::ArtifactSlotType;

// The pictures "wide" (66 x 33) and "square" (30 x 30).
struct PictureServices : GuiTestServices {
    PictureServices()
    {
        // Twice as wide as the 33 x 33 box that icons are fitted into. Halving gives 33 x 16.5,
        // which the tests expect as 33 x 17.
        pack.addPicture("wide", QSize(66, 33), Qt::red);
        // Already fits the box, so it must come back as 30 x 30 and not be enlarged.
        pack.addPicture("square", QSize(30, 30), Qt::blue);
        reload();
    }
};

// Artifacts, skills and spells over the pictures.
class HeroEditModelsTest : public ::testing::Test {
protected:
    // Runs after all members exist, so the models are ready to take records. Each record is filled
    // in before its address is passed to addRecord, and the order of the addRecord calls is the
    // row order the tests rely on.
    HeroEditModelsTest()
    {
        // The id doubles as the untranslated name, so a test can compare a displayed name with the
        // id.
        const auto artifact = [](Core::LibraryArtifact& a, const char* id, Slot slot, Core::ArtifactClass cls, const char* icon) {
            a.id               = id;
            a.untranslatedName = id;
            a.slot             = slot;
            a.artifactClass    = cls;
            a.pres.iconStash   = icon;
        };
        artifact(sword, "sword", Slot::Sword, Core::ArtifactClass::Treasure, "wide");
        artifact(ring, "ring", Slot::Ring, Core::ArtifactClass::Minor, "square");
        // The ballista and the grail are the two artifacts the bag must leave out: one for its BM
        // class, the other for being Special with a slot on the body. The scroll is Special too,
        // but its BagOnly slot lets it in.
        artifact(ballista, "ballista", Slot::BmShoot, Core::ArtifactClass::BM, "square");
        artifact(grail, "grail", Slot::Misc, Core::ArtifactClass::Special, "square");
        artifact(scroll, "scroll", Slot::BagOnly, Core::ArtifactClass::Special, "square");
        for (Core::LibraryArtifact* a : {&sword, &ring, &ballista, &grail, &scroll})
            artifactsModel.addRecord(a);

        // Every level gets the same small icon, so the expected picture size does not depend on
        // the level a hero has.
        const auto skill = [](Core::LibrarySecondarySkill& s, const char* id, const char* icon) {
            s.id               = id;
            s.untranslatedName = id;
            for (auto& level : s.pres.levels)
                level.iconSmall = icon;
        };
        skill(archery, "archery", "wide");
        skill(wisdom, "wisdom", "square");
        skill(logistics, "logistics", "square");
        skill(luck, "luck", "square");
        for (Core::LibrarySecondarySkill* s : {&archery, &wisdom, &logistics, &luck})
            skillsModel.addRecord(s);

        const auto spell = [](Core::LibrarySpell& s, const char* id, bool teachable, const char* icon) {
            s.id               = id;
            s.untranslatedName = id;
            s.isTeachable      = teachable;
            s.pres.iconInt     = icon;
        };
        spell(bless, "bless", true, "wide");
        // The one spell that is not teachable. It stands between the other two, so leaving it out
        // must also move haste up to row 1.
        spell(titanBolt, "titanBolt", false, "square");
        spell(haste, "haste", true, "square");
        for (Core::LibrarySpell* s : {&bless, &titanBolt, &haste})
            spellsModel.addRecord(s);
    }

    // Must stay above the models: members are built in the order they are declared, and the
    // initializers of the models take pointers out of services. The records stand above the models
    // as well, so they are destroyed after the models that were given their addresses.
    PictureServices             services;
    Core::LibraryArtifact       sword, ring, ballista, grail, scroll;
    Core::LibrarySecondarySkill archery, wisdom, logistics, luck;
    Core::LibrarySpell          bless, titanBolt, haste;
    ArtifactsModel              artifactsModel{&services.musicBox, services.graphics.get(), nullptr};
    SkillsModel                 skillsModel{&services.musicBox, services.graphics.get(), nullptr};
    SpellsModel                 spellsModel{&services.musicBox, services.graphics.get(), nullptr};
    // GoogleTest builds a new fixture for each test, so edits to this hero do not carry over from
    // one test to another.
    Core::AdventureHero         hero;
};

// A variant without a pixmap converts to a null pixmap of size 0 x 0, so a missing icon shows up
// as a failed size comparison.
QSize pictureSize(const QVariant& value)
{
    return value.value<QPixmap>().size();
}

// Horizontal display requests give the titles and an empty string past them; others nothing.
void expectHeaders(const QAbstractItemModel& model, const QStringList& titles)
{
    for (int section = 0; section < titles.size(); ++section)
        EXPECT_EQ(model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString(), titles[section]);
    const QVariant past = model.headerData(int(titles.size()), Qt::Horizontal, Qt::DisplayRole);
    // Needed beside the text comparison, because an invalid variant also converts to an empty
    // string and would pass that one.
    EXPECT_TRUE(past.isValid());
    EXPECT_EQ(past.toString(), QString());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
}

}

// Reads the untouched rows first, then writes one count twice, then tries the writes that must be
// refused. The hero's bag is checked along with the model, since the model edits it directly.
TEST_F(HeroEditModelsTest, BagCountsEveryArtifactTheBagCanHold)
{
    HeroBagEditModel   model(&artifactsModel, &hero, nullptr);
    const ModelChecker checker(&model);
    QSignalSpy         spy(&model, &QAbstractItemModel::dataChanged);

    // War machines and special artifacts stay out, unless they live in the bag only.
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 2);
    // The expected rows in the order the records were added, with ballista and grail skipped.
    const Core::LibraryArtifact* rows[] = {&sword, &ring, &scroll};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model.index(row, 0).data().toString(), QString::fromStdString(rows[row]->id)) << row;
        EXPECT_EQ(model.index(row, 1).data(Qt::UserRole).value<Core::LibraryArtifactConstPtr>(), rows[row]) << row;
        // An artifact without an entry in the bag counts as 0. Reading must not create the entry:
        // the size of 1 checked further down would otherwise become 3.
        EXPECT_EQ(model.index(row, 1).data().toInt(), 0) << row;
        EXPECT_EQ(model.index(row, 1).data(Qt::EditRole).toInt(), 0) << row;
        EXPECT_FALSE(model.index(row, 1).data(Qt::DecorationRole).isValid()) << row;
    }
    // The wide icon is shrunk into 33 x 33; the small one stays.
    EXPECT_EQ(pictureSize(model.index(0, 0).data(Qt::DecorationRole)), QSize(33, 17));
    EXPECT_EQ(pictureSize(model.index(1, 0).data(Qt::DecorationRole)), QSize(30, 30));

    EXPECT_TRUE(model.setData(model.index(1, 1), 3, Qt::EditRole));
    EXPECT_EQ(hero.artifactsBag.at(&ring), 3);
    EXPECT_EQ(model.index(1, 1).data().toInt(), 3);
    ASSERT_EQ(spy.count(), 1);
    // Both corners of the changed range are the same cell, so a new count repaints nothing else.
    EXPECT_EQ(spy[0][0].value<QModelIndex>(), model.index(1, 1));
    EXPECT_EQ(spy[0][1].value<QModelIndex>(), model.index(1, 1));
    // A count of 0 keeps the entry.
    EXPECT_TRUE(model.setData(model.index(1, 1), 0, Qt::EditRole));
    // Asserted first, because at() on the next line throws when the key is missing.
    ASSERT_EQ(hero.artifactsBag.count(&ring), 1u);
    EXPECT_EQ(hero.artifactsBag.at(&ring), 0);

    // Only the count in column 1 is written.
    EXPECT_FALSE(model.setData(model.index(1, 0), 5, Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(1, 1), 5, Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), 5, Qt::EditRole));
    // One signal for the count of 3 and one for the count of 0. The three refused writes add none.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(hero.artifactsBag.size(), 1u);

    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    expectHeaders(model, {"Artifact", "Count"});
    EXPECT_EQ(checker.failures(), QStringList());
}

// The rows are fixed and do not depend on the hero. Each is tied to one key of artifactsOn, and
// the loop writes through every row in turn to prove that no two rows share a key.
TEST_F(HeroEditModelsTest, WearingRowsAreTheSeventeenSlots)
{
    HeroWearingEditModel model(&artifactsModel, &hero, nullptr);
    const ModelChecker   checker(&model);
    ASSERT_EQ(model.rowCount(), 17);
    ASSERT_EQ(model.columnCount(), 2);

    // kind is what the row reports under Qt::UserRole, and slot is the key it reads and writes.
    // They differ where several rows take the same kind: "Misc 3:" reports Misc but stores under
    // Misc2.
    struct Row {
        const char* name;
        Slot        kind;
        Slot        slot;
    };
    const Row rows[] = {
        {"Sword:", Slot::Sword, Slot::Sword},
        {"Shield:", Slot::Shield, Slot::Shield},
        {"Helm:", Slot::Helm, Slot::Helm},
        {"Torso:", Slot::Torso, Slot::Torso},
        {"Ring 1:", Slot::Ring, Slot::Ring},
        {"Ring 2:", Slot::Ring, Slot::Ring1},
        {"Neck:", Slot::Neck, Slot::Neck},
        {"Boots:", Slot::Boots, Slot::Boots},
        {"Cape:", Slot::Cape, Slot::Cape},
        {"Misc 1:", Slot::Misc, Slot::Misc},
        {"Misc 2:", Slot::Misc, Slot::Misc1},
        {"Misc 3:", Slot::Misc, Slot::Misc2},
        {"Misc 4:", Slot::Misc, Slot::Misc3},
        {"Misc 5:", Slot::Misc, Slot::Misc4},
        {"Shooting machine:", Slot::BmShoot, Slot::BmShoot},
        {"Ammo cart:", Slot::BmAmmo, Slot::BmAmmo},
        {"Tent:", Slot::BmTent, Slot::BmTent},
    };
    for (int row = 0; row < 17; ++row) {
        const Row& r = rows[row];
        EXPECT_EQ(model.index(row, 0).data().toString(), r.name) << row;
        EXPECT_EQ(model.index(row, 1).data(Qt::UserRole).toInt(), int(r.kind)) << row;
        // From the second row on, the ring written by the previous row is still in the map here,
        // so this also shows that a row does not pick up its neighbour's artifact. The trailing
        // space belongs to the text.
        EXPECT_EQ(model.index(row, 1).data().toString(), "-- Empty -- ") << row;
        EXPECT_FALSE(model.index(row, 1).data(Qt::DecorationRole).isValid()) << row;

        // Each row writes its own slot.
        hero.artifactsOn.clear();
        // The same ring goes into every row, "Sword:" included: the model accepts an artifact
        // whose own slot is not that of the row.
        EXPECT_TRUE(model.setData(model.index(row, 1), QVariant::fromValue<Core::LibraryArtifactConstPtr>(&ring), GuiObjectRole));
        // Comparing the whole map, emptied just before the write, catches a wrong key as well as
        // an extra one.
        EXPECT_EQ(hero.artifactsOn, (std::map<Slot, Core::LibraryArtifactConstPtr>{{r.slot, &ring}})) << row;
        EXPECT_EQ(model.index(row, 1).data(GuiObjectRole).value<Core::LibraryArtifactConstPtr>(), &ring) << row;
    }
    hero.artifactsOn.clear();

    // "Ring 2:" reads the second ring slot, with its name and its icon fitted into 33 x 33.
    hero.artifactsOn[Slot::Ring1] = &sword;
    // The hero was changed behind the model's back, and the model must still show it, as it reads
    // the hero on each request. The index can be kept through the edits below because no row is
    // added or removed.
    const QModelIndex ring2       = model.index(5, 1);
    EXPECT_EQ(ring2.data().toString(), "sword");
    EXPECT_EQ(pictureSize(ring2.data(Qt::DecorationRole)), QSize(33, 17));
    // Row 4 uses the key Ring, which is empty, while the sword lies under Ring1.
    EXPECT_EQ(model.index(4, 1).data().toString(), "-- Empty -- ");

    // Null empties the slot.
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    // The type is spelled out because a bare nullptr would make a variant of another type than the
    // artifact pointer the role carries.
    EXPECT_TRUE(model.setData(ring2, QVariant::fromValue<Core::LibraryArtifactConstPtr>(nullptr), GuiObjectRole));
    // The entry must be gone from the map, not left behind with a null artifact. The bag differs
    // here, as it keeps an entry whose count is 0.
    EXPECT_TRUE(hero.artifactsOn.empty());
    EXPECT_EQ(ring2.data().toString(), "-- Empty -- ");
    EXPECT_FALSE(ring2.data(Qt::DecorationRole).isValid());
    EXPECT_EQ(ring2.data(GuiObjectRole).value<Core::LibraryArtifactConstPtr>(), nullptr);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QModelIndex>(), ring2);

    // Only the artifact role of column 1 is written.
    EXPECT_FALSE(model.setData(model.index(5, 0), QVariant::fromValue<Core::LibraryArtifactConstPtr>(&ring), GuiObjectRole));
    EXPECT_FALSE(model.setData(ring2, QVariant::fromValue<Core::LibraryArtifactConstPtr>(&ring), Qt::EditRole));
    EXPECT_TRUE(hero.artifactsOn.empty());
    EXPECT_EQ(spy.count(), 1);
    // Column 0 has the name alone.
    EXPECT_FALSE(model.index(5, 0).data(Qt::UserRole).isValid());
    EXPECT_FALSE(model.index(5, 0).data(Qt::DecorationRole).isValid());

    EXPECT_EQ(model.flags(model.index(5, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(ring2), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    expectHeaders(model, {"Slot", "Artifact"});
    EXPECT_EQ(checker.failures(), QStringList());
}

// Each case sets up the hero's skills, makes a single setData call and compares the result, the
// skill list and the signal. Column 0 takes a skill under SourceRecordRole, column 1 a level under
// Qt::EditRole.
TEST_F(HeroEditModelsTest, SkillRowsAppendRemoveAndRefuseDuplicates)
{
    using Skills = std::vector<Core::HeroSkill>;
    // Levels count from 0, so this list covers basic (0), the level between (1) and expert (2).
    const Skills three{{&archery, 1}, {&wisdom, 0}, {&logistics, 2}};
    // One edit: the skills before it, the cell, role and value of the write, whether setData must
    // return true, and the skills after it. A refused edit must leave end equal to start.
    struct Case {
        const char* name;
        Skills      start;
        int         row;
        int         column;
        int         role;
        QVariant    value;
        bool        accepted;
        Skills      end;
    };
    // The parameter type makes skill(nullptr) a null skill pointer inside a valid variant, which
    // is how a row is told to drop its skill.
    const auto skill   = [](const Core::LibrarySecondarySkill* s) { return QVariant::fromValue(s); };
    const auto none    = skill(nullptr);
    const int  record  = SourceRecordRole;
    // Rows past the last skill are all the same "empty" place: writing luck to row 6 of a list of
    // three makes it entry 3, with no gap. Removing row 1 moves logistics from 2 to 1. Levels are
    // clamped to 0 to 2, so 5 becomes 2 and -1 becomes 0. The duplicate check looks at the
    // entries, not at what is displayed, which is why a luck entry at level -1 still blocks a
    // second luck.
    const Case cases[] = {
        {"a new skill goes to the end at level 0", three, 6, 0, record, skill(&luck), true,
            {{&archery, 1}, {&wisdom, 0}, {&logistics, 2}, {&luck, 0}}},
        {"a skill the hero has is refused", three, 3, 0, record, skill(&wisdom), false, three},
        {"null removes the row and closes the gap", three, 1, 0, record, none, true, {{&archery, 1}, {&logistics, 2}}},
        {"null on an empty row changes nothing", three, 5, 0, record, none, true, three},
        {"a new skill replaces the row's and keeps the level", three, 0, 0, record, skill(&luck), true,
            {{&luck, 1}, {&wisdom, 0}, {&logistics, 2}}},
        {"the row's own skill again", three, 0, 0, record, skill(&archery), true, three},
        {"a skill of another row does not replace", three, 0, 0, record, skill(&logistics), false, three},
        {"a skill at level -1 is no room for it again", {{&luck, -1}}, 2, 0, record, skill(&luck), false, {{&luck, -1}}},
        {"a level within the skill's levels", three, 1, 1, Qt::EditRole, 2, true, {{&archery, 1}, {&wisdom, 2}, {&logistics, 2}}},
        {"a level above expert is expert", three, 1, 1, Qt::EditRole, 5, true, {{&archery, 1}, {&wisdom, 2}, {&logistics, 2}}},
        {"a level below basic is basic", three, 2, 1, Qt::EditRole, -1, true, {{&archery, 1}, {&wisdom, 0}, {&logistics, 0}}},
        {"no level on an empty row", three, 3, 1, Qt::EditRole, 1, false, three},
        {"no level on a row without a skill", {{nullptr, 1}}, 0, 1, Qt::EditRole, 2, false, {{nullptr, 1}}},
        {"the skill goes by its record role", three, 6, 0, Qt::EditRole, skill(&luck), false, three},
        {"the level goes by the edit role", three, 1, 1, Qt::DisplayRole, 2, false, three},
    };
    for (const Case& c : cases) {
        // Set before the model is built, so each case starts with a fresh model and a spy that has
        // counted nothing.
        hero.secSkills = c.start;
        HeroSkillsEditModel model(&skillsModel, &hero, nullptr);
        const ModelChecker  checker(&model);
        QSignalSpy          spy(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setData(model.index(c.row, c.column), c.value, c.role), c.accepted) << c.name;
        EXPECT_EQ(hero.secSkills, c.end) << c.name;
        // Accepted means one signal even when the list stays as it was, as with null on an empty
        // row or the row's own skill again.
        ASSERT_EQ(spy.count(), c.accepted ? 1 : 0) << c.name;
        if (c.accepted) {
            // A skill change repaints the table, a level change its row.
            const bool level = c.column == 1;
            // Removing a skill shifts the rows below it, so a skill change reports the range from
            // (0, 0) to (7, 1), the last of the eight rows. A level change on row 1 reports (1, 0)
            // to (1, 1), both columns of that row.
            EXPECT_EQ(spy[0][0].value<QModelIndex>(), model.index(level ? c.row : 0, 0)) << c.name;
            EXPECT_EQ(spy[0][1].value<QModelIndex>(), level ? model.index(c.row, 1) : model.index(7, 1)) << c.name;
        }
        EXPECT_EQ(checker.failures(), QStringList()) << c.name;
    }
}

// Checks what the cells show and which of them can be edited, for real skills, for an entry at
// level -1 and for rows without an entry.
TEST_F(HeroEditModelsTest, SkillRowsShowTheSkillsThenEmptyRows)
{
    // Luck at level -1 is an entry of the list that must look like an empty row, which makes row 3
    // the border case below.
    hero.secSkills = {{&archery, 1}, {&wisdom, 0}, {&logistics, 2}, {&luck, -1}};
    HeroSkillsEditModel model(&skillsModel, &hero, nullptr);
    const ModelChecker  checker(&model);
    // Eight rows although the hero has four entries; the spare ones are where new skills are
    // added.
    ASSERT_EQ(model.rowCount(), 8);
    ASSERT_EQ(model.columnCount(), 2);

    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(first.data().toString(), "archery");
    EXPECT_EQ(first.data(SourceRecordRole).value<Core::LibrarySecondarySkillConstPtr>(), &archery);
    EXPECT_EQ(first.data(GuiObjectRole).value<GuiSkillConstPtr>(), skillsModel.find(&archery));
    EXPECT_EQ(pictureSize(first.data(Qt::DecorationRole)), QSize(33, 17));
    EXPECT_EQ(pictureSize(model.index(1, 0).data(Qt::DecorationRole)), QSize(30, 30));
    // Column 0 gives its skill under the record roles only, in line with setData, which refuses a
    // skill sent under the edit role.
    EXPECT_FALSE(first.data(Qt::EditRole).isValid());
    EXPECT_EQ(model.index(0, 1).data().toString(), GuiSkill::getSkillLevelName(1));
    EXPECT_EQ(model.index(2, 1).data(Qt::EditRole).toInt(), 2);

    // A skill at level -1 and the rows past the skills show nothing in column 0.
    for (int row = 3; row < 8; ++row) {
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (const int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(SourceRecordRole), int(GuiObjectRole)})
            EXPECT_FALSE(model.index(row, 0).data(role).isValid()) << row << " " << role;
        EXPECT_EQ(model.index(row, 1).data().toString(), GuiSkill::getSkillLevelName(-1)) << row;
        EXPECT_EQ(model.index(row, 1).data(Qt::EditRole).toInt(), -1) << row;
        EXPECT_EQ(model.flags(model.index(row, 0)), Qt::ItemIsEnabled | Qt::ItemIsEditable) << row;
        // Row 3 has an entry with a skill behind it, so its level can still be set. Rows 4 to 7
        // have no entry, and setData refuses a level there.
        EXPECT_EQ(model.flags(model.index(row, 1)), row == 3 ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled) << row;
    }
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    expectHeaders(model, {"Skill", "Level"});
    EXPECT_EQ(checker.failures(), QStringList());
}

// The model lists the teachable spells with a check box for each, and checking or clearing a box
// adds the spell to the hero's set or takes it out.
TEST_F(HeroEditModelsTest, SpellBookChecksTheTeachableSpellsTheHeroHas)
{
    // The hero knows titanBolt although the model has no row for it. It must survive every edit
    // below.
    hero.spellbook = {&bless, &titanBolt};
    HeroSpellbookEditModel model(&spellsModel, &hero, nullptr);
    const ModelChecker     checker(&model);
    QSignalSpy             spy(&model, &QAbstractItemModel::dataChanged);

    // The spells that cannot be taught are not offered.
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex blessRow = model.index(0, 0);
    const QModelIndex hasteRow = model.index(1, 0);
    EXPECT_EQ(blessRow.data().toString(), "bless");
    EXPECT_EQ(hasteRow.data().toString(), "haste");
    EXPECT_EQ(blessRow.data(SourceRecordRole).value<Core::LibrarySpellConstPtr>(), &bless);
    EXPECT_EQ(blessRow.data(Qt::CheckStateRole), QVariant(int(Qt::Checked)));
    // Compared as a variant, because toInt() on a missing value gives 0, which is the same number
    // as Qt::Unchecked.
    EXPECT_EQ(hasteRow.data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
    EXPECT_EQ(pictureSize(blessRow.data(Qt::DecorationRole)), QSize(33, 17));
    EXPECT_EQ(pictureSize(hasteRow.data(Qt::DecorationRole)), QSize(30, 30));

    EXPECT_TRUE(model.setData(hasteRow, int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(blessRow, int(Qt::Unchecked), Qt::CheckStateRole));
    // bless is out, haste is in, and titanBolt is untouched: the edits change single spells and do
    // not rebuild the set from the rows.
    EXPECT_EQ(hero.spellbook, (std::set<Core::LibrarySpellConstPtr>{&titanBolt, &haste}));
    EXPECT_EQ(blessRow.data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
    EXPECT_EQ(hasteRow.data(Qt::CheckStateRole), QVariant(int(Qt::Checked)));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].value<QModelIndex>(), hasteRow);
    EXPECT_EQ(spy[1][0].value<QModelIndex>(), blessRow);

    // Only the check box is written; any other state than checked clears it.
    EXPECT_FALSE(model.setData(hasteRow, int(Qt::Unchecked), Qt::DisplayRole));
    // haste was checked by the edit above, so this partial state has something to clear.
    EXPECT_TRUE(model.setData(hasteRow, int(Qt::PartiallyChecked), Qt::CheckStateRole));
    EXPECT_EQ(hero.spellbook, (std::set<Core::LibrarySpellConstPtr>{&titanBolt}));

    EXPECT_EQ(model.flags(blessRow), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    EXPECT_EQ(checker.failures(), QStringList());
}

// First switches one GuiAdventureHero through every hero record with the same models in place,
// then edits every bag and spell book row for the hero that was set last.
TEST(HeroEditModelsShipped, EveryHeroOfTheShippedDatabaseEditsCleanly)
{
    const Core::IGameDatabase*  database = Testing::contentDatabase("sod_base");
    GuiTestServices             services;
    const LibraryModelsProvider provider(database, &services.musicBox, services.graphics.get(), &services.settings, nullptr);
    Core::AdventureArmy         army;
    army.squad.stacks.resize(7);
    GuiAdventureArmy  gui(provider.units(), provider.heroes(), &army);
    GuiAdventureHero* hero = gui.getHero();
    // These calls come before the edit models are fetched, and the fetched pointers are then used
    // for the whole test.
    hero->createArtifactsModelsIfNeeded(provider.artifacts());
    hero->createSkillsModelsIfNeeded(provider.skills());
    hero->createSpellsModelsIfNeeded(provider.spells());
    QAbstractItemModel* bag        = hero->getBagEditModel();
    QAbstractItemModel* skills     = hero->getSkillsEditModel();
    QAbstractItemModel* spellbook  = hero->getSpellbookEditModel();
    // Set up before the first hero is chosen, so the switches between heroes are covered as well
    // as the edits.
    const ModelChecker  checkers[] = {
         ModelChecker(bag), ModelChecker(hero->getWearingEditModel()), ModelChecker(skills), ModelChecker(spellbook)};

    for (const Core::LibraryHero* record : database->heroes()->records()) {
        // Sets up army.hero, whose address reached gui through the army. The skill models are
        // refreshed after that, and only then is the table compared with the new skills.
        hero->setHero(record);
        hero->refreshSkillsModels();
        EXPECT_FALSE(hero->getName().isEmpty()) << record->id;
        EXPECT_FALSE(hero->getClassName().isEmpty()) << record->id;
        // The skill table has eight rows, so a ninth skill would have none to be shown in. The
        // assertion ends the test before the loop asks for such a row.
        ASSERT_LE(army.hero.secSkills.size(), 8u) << record->id;
        for (size_t row = 0; row < army.hero.secSkills.size(); ++row) {
            const Core::LibrarySecondarySkill* skill = army.hero.secSkills[row].skill;
            EXPECT_EQ(skills->index(int(row), 0).data().toString(), provider.skills()->find(skill)->getName(-1)) << record->id;
        }
    }

    // Every bag row and every spell-book row takes its edit.
    ASSERT_GT(bag->rowCount(), 0);
    for (int row = 0; row < bag->rowCount(); ++row)
        EXPECT_TRUE(bag->setData(bag->index(row, 1), 1, Qt::EditRole)) << row;
    // Equal sizes mean that each row wrote an entry of its own, and that the bag holds no artifact
    // without a row.
    EXPECT_EQ(army.hero.artifactsBag.size(), size_t(bag->rowCount()));
    // Emptied first, because the last hero may already know a spell that has no row here, and it
    // would be counted on top of the checked ones.
    army.hero.spellbook.clear();
    for (int row = 0; row < spellbook->rowCount(); ++row)
        EXPECT_TRUE(spellbook->setData(spellbook->index(row, 0), int(Qt::Checked), Qt::CheckStateRole)) << row;
    EXPECT_EQ(army.hero.spellbook.size(), size_t(spellbook->rowCount()));
    for (const ModelChecker& checker : checkers)
        EXPECT_EQ(checker.failures(), QStringList());
}
