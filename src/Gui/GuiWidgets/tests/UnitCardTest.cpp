/*
 * Checks the unit info card in two ways. Small tests change a record, stack or filter and compare
 * the complete text list a sentence builder returns, so wording, order and missing lines all
 * count. Larger tests build real cards, walk their child widgets and read back the stat rows,
 * buttons, title and effects grid, or click a button and answer the dialog that follows. A shared
 * fixture supplies the services, a two-stack army and one card whose builders can be called
 * directly. The effects button is tested without that fixture.
 */
#include "DarkFrame.hpp"
#include "EffectsListWidget.hpp"
#include "FlatButton.hpp"
#include "UnitInfoWidget.hpp"

#include "EstimatedArmy.hpp"
#include "FormatUtils.hpp"
#include "GuiSpell.hpp"
#include "GuiUnit.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "RecordListModels.hpp"

#include "Battle/BattleStack.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::ModalDialogHandler;

namespace {

using Abilities = Core::LibraryUnit::Abilities;

// The card with its sentence builders in reach.
class CardProbe : public UnitInfoWidget {
public:
    using UnitInfoWidget::abilitiesText;
    using UnitInfoWidget::abilitiesTextExtra;
    using UnitInfoWidget::castsInfo;
    using UnitInfoWidget::immuneInfo;
    using UnitInfoWidget::resistInfo;
    using UnitInfoWidget::retaliationsDescription;
    using UnitInfoWidget::UnitInfoWidget;
    using UnitInfoWidget::vulnerabilityInfo;
};

// Gives each test its own services, an army with 10 pikemen at index 0 and 12 archers at index 1,
// and a probe card over the pikemen. Tests rely on those indexes and counts.
class UnitCardTest : public ::testing::Test {
protected:
    // The probe gets a null battle stack, so it shows the first army stack outside battle. Its
    // builders are then called with other records and stacks, which are passed in as arguments.
    UnitCardTest()
        : army(Testing::estimatedArmy(services.database, "sod.hero.adela", {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 12}}))
        , probe(nullptr, &army.squad.stacks[0], services.get(), false, nullptr)
    { }

    // The lookup goes through the same database the army was built from, so the returned pointers
    // can be put straight into records, filters and casts.
    const Core::LibraryUnit*  unit(const char* id) const { return services.database->units()->find(id); }
    const Core::LibrarySpell* spell(const char* id) const { return services.database->spells()->find(id); }
    // Expected texts take names from the provider instead of spelling them out, so a renamed unit
    // or spell does not break the sentence tests.
    QString                   unitName(const char* id) const { return services.get()->units()->find(unit(id))->getName(-1); }
    QString                   spellName(const char* id) const { return services.get()->spells()->find(spell(id))->getName(-1); }

    // Declaration order matters here: members are built top to bottom, the army reads the
    // services' database, and the probe takes a pointer into the army. Destruction runs in
    // reverse, so the card goes before the data it points at.
    Testing::ProviderTestServices services;
    Core::AdventureArmy           army;
    CardProbe                     probe;
};

// The stat rows of a card: title and value of each dark frame, in order.
std::vector<std::pair<QString, QString>> statRows(const QWidget& card)
{
    std::vector<std::pair<QString, QString>> rows;
    // Rows follow the order in which the frames are found, and that lets tests check the sequence
    // and address a row by index.
    for (DarkFrame* frame : Testing::childrenOfType<DarkFrame>(&card)) {
        // Only direct children count, so labels nested deeper in a frame cannot disturb the title
        // and value pair. A frame without exactly two such labels is not a stat row and is
        // skipped, which also means it takes up no index.
        const QList<QLabel*> labels = frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (labels.size() == 2)
            rows.emplace_back(labels[0]->text(), labels[1]->text());
    }
    return rows;
}

// Drops the values so that a test can compare which rows exist, and their order, in one assertion
// before looking at single values.
std::vector<QString> titles(const std::vector<std::pair<QString, QString>>& rows)
{
    std::vector<QString> result;
    for (const auto& row : rows)
        result.push_back(row.first);
    return result;
}

// Finds a button at any depth by its hoverName property and returns the first match. Null means no
// such button, which tests use to assert absence as well as presence.
FlatButton* buttonNamed(const QWidget& widget, const QString& hoverName)
{
    for (FlatButton* button : widget.findChildren<FlatButton*>())
        if (button->property("hoverName").toString() == hoverName)
            return button;
    return nullptr;
}

TEST_F(UnitCardTest, AbilitiesFollowTheUnitsTypeTraitsAndBonusesInOrder)
{
    const QString pikemen = unitName("sod.unit.pikeman");
    const QString archers = unitName("sod.unit.archer");
    // Each change edits a default record, so a case lists just what differs from a plain living
    // unit.
    struct Case {
        const char*                             name;
        std::function<void(Core::LibraryUnit&)> change;
        QStringList                             texts;
    };
    const Case cases[] = {
        {"a plain living unit", [](Core::LibraryUnit&) {}, {"Living"}},
        {"a plain non-living unit", [](Core::LibraryUnit& u) { u.abilities.type = Abilities::Type::NonLiving; }, {}},
        {"an undead flying shooter",
            [](Core::LibraryUnit& u) {
                u.abilities.type          = Abilities::Type::NonLiving;
                u.abilities.nonLivingType = Abilities::NonLivingType::Undead;
                u.traits.ranged           = true;
                u.traits.fly              = true;
            },
            {"Undead", "Flies", "Shoots"}},
        {"every trait",
            [](Core::LibraryUnit& u) {
                // The type is left at its default, so "Living" and "Battle machine" both appear:
                // the two fields are reported independently of each other.
                u.abilities.nonLivingType = Abilities::NonLivingType::BM;
                // The traits are filled by position. The leading false adds no text and the seven
                // true values give the seven lines from "Flies" to "Return after attack", so
                // reordering the fields of the struct would change what this case sets.
                u.traits                  = {false, true, true, true, true, true, true, true};
            },
            {"Living", "Battle machine", "Flies", "Shoots", "Teleportation", "Double attack", "Target no retaliation",
                "Attacks walls", "Return after attack"}},
        {"minimal luck and morale",
            [](Core::LibraryUnit& u) {
                u.abilities.minimalLuckLevel   = 1;
                u.abilities.minimalMoraleLevel = 1;
            },
            {"Living", "Always positive luck", "Always positive morale"}},
        {"army and enemy bonuses",
            [](Core::LibraryUnit& u) {
                u.abilities.squadBonus.luck                 = 1;
                u.abilities.squadBonus.morale               = 2;
                u.abilities.squadBonus.manaCost             = 2;
                // This ratio is a multiplier and the text shows its distance from one: 2/1 is told
                // as +100%.
                u.abilities.squadBonus.rngMult.luckPositive = Core::BonusRatio(2, 1);
                u.abilities.opponentBonus.luck              = -1;
                u.abilities.opponentBonus.morale            = -1;
                // The same positive 2 reads in opposite directions: for the own army it is a
                // reduction of spell cost, for the enemy an increase.
                u.abilities.opponentBonus.manaCost          = 2;
            },
            {"Living", "+1 to army luck", "+2 to army morale", "Reduces spell cost 2 mana", "Increases luck chance +100%",
                "-1 to enemy luck", "-1 to enemy morale", "Increases enemy spell cost +2 mana"}},
        {"a negative army bonus keeps its own sign",
            [](Core::LibraryUnit& u) {
                u.abilities.squadBonus.luck   = -1;
                u.abilities.squadBonus.morale = -2;
            },
            {"Living", "-1 to army luck", "-2 to army morale"}},
        {"ignored defense and attack",
            [](Core::LibraryUnit& u) {
                // The ratios are what remains of the value, while the text tells what is ignored:
                // 3/5 leaves 40% ignored, and 1/3 leaves 66.7%, rounded to 67%.
                u.abilities.reduceTargetDefense  = Core::BonusRatio(3, 5);
                u.abilities.reduceAttackerAttack = Core::BonusRatio(1, 3);
            },
            {"Living", "Ignores 40% of target defense", "Ignores 67% of attacker's attack"}},
        {"extra damage",
            [this](Core::LibraryUnit& u) {
                u.abilities.extraDamage.enemies = {unit("sod.unit.pikeman"), unit("sod.unit.archer")};
                // Here the ratio is the addition itself, so 1/2 reads +50%, unlike the luck
                // multiplier above. The next case names an enemy but leaves the bonus at its
                // default, and no line appears.
                u.abilities.extraDamage.bonus   = Core::BonusRatio(1, 2);
            },
            {"Living", QString("Extra damage (+50%) against (%1, %2)").arg(pikemen, archers)}},
        {"extra damage of 0", [this](Core::LibraryUnit& u) { u.abilities.extraDamage.enemies = {unit("sod.unit.pikeman")}; },
            {"Living"}},
    };
    for (const Case& c : cases) {
        // A fresh record for every case keeps one case's changes from leaking into the next.
        Core::LibraryUnit record;
        c.change(record);
        EXPECT_EQ(probe.abilitiesText(&record), c.texts) << c.name;
    }
}

TEST_F(UnitCardTest, RegenerationAndPenaltiesOfAShooterOnly)
{
    using Penalty = Core::RangeAttackPenalty;
    struct Case {
        bool              ranged;
        bool              regenerate;
        std::set<Penalty> noPenalty;
        QStringList       texts;
    };
    // Penalty lines need a shooter, while regeneration is told for anyone: the second case drops
    // its distance entry but keeps "Regenerates health". The third case shows that the output
    // order is fixed by the builder, starting with distance, whatever order the penalties are
    // written in here.
    const Case cases[] = {
        {false, false, {Penalty::Distance, Penalty::Melee}, {}},
        {false, true, {Penalty::Distance}, {"Regenerates health"}},
        {true, false, {Penalty::Blocked, Penalty::Obstacle, Penalty::Melee, Penalty::Distance},
            {"No distance penalty", "No melee penalty", "No penalty through walls", "Range attack cannot be blocked"}},
        {true, true, {Penalty::Obstacle}, {"Regenerates health", "No penalty through walls"}},
    };
    for (const Case& c : cases) {
        Core::LibraryUnit record;
        record.traits.ranged = c.ranged;
        // The stack refers to the local record, which is declared first and so outlives it. The
        // shooter trait is read from that record, while regeneration and penalties are set on the
        // stack's estimated values.
        Core::AdventureStack stack(&record, 3);
        stack.estimated.regenerate = c.regenerate;
        stack.estimated.noPenalty  = c.noPenalty;
        EXPECT_EQ(probe.abilitiesTextExtra(&stack), c.texts) << c.ranged << c.regenerate;
    }
}

TEST_F(UnitCardTest, RetaliationsAboveOneOrAllAreTold)
{
    // Zero and one are ordinary and stay silent, and from two on the number is told. Only -1
    // stands for all attacks; -2 shows that other negative counts give no text.
    const std::pair<int, QStringList> cases[] = {
        {0, {}},
        {1, {}},
        {2, {"Retaliate 2 attacks"}},
        {-1, {"Retaliate all attacks"}},
        {-2, {}},
    };
    for (const auto& [count, texts] : cases)
        EXPECT_EQ(probe.retaliationsDescription(count), texts) << count;
}

TEST_F(UnitCardTest, ResistanceIsOneLineForEqualSchoolsAndFourOtherwise)
{
    // Names the five ratios at the point of use, since the struct is filled by position: all, air,
    // earth, fire, water.
    auto reduce = [](Core::BonusRatio all, Core::BonusRatio air, Core::BonusRatio earth, Core::BonusRatio fire,
                      Core::BonusRatio water) {
        return Core::MagicReduce{all, air, earth, fire, water};
    };
    const Core::BonusRatio one(1, 1), half(1, 2);
    struct Case {
        const char*       name;
        Core::MagicReduce reduce;
        Core::BonusRatio  chance;
        QStringList       texts;
    };
    // Halving all four schools and halving the common ratio both end at 50% everywhere and share
    // one line. As soon as one school differs, all four are listed, including those at 100%. The
    // chance is told as its distance below one: 4/5 gives +20%, 6/5 gives -20%.
    const Case cases[] = {
        {"neutral", {}, one, {}},
        {"every school halved", reduce(one, half, half, half, half), one, {"Damage from any magic:50%"}},
        {"all halved", reduce(half, one, one, one, one), one, {"Damage from any magic:50%"}},
        {"air halved", reduce(one, half, one, one, one), one,
            {"Damage from air:50%", "Damage from earth:100%", "Damage from fire:100%", "Damage from water:100%"}},
        {"a resist chance", {}, Core::BonusRatio(4, 5), {"Chance to resist spell:+20%"}},
        {"a raised chance", {}, Core::BonusRatio(6, 5), {"Chance to resist spell:-20%"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.resistInfo(c.reduce, c.chance), c.texts) << c.name;
}

TEST_F(UnitCardTest, ImmunitiesNameLevelsTagsSchoolsAndSpells)
{
    using Tag    = Core::SpellTag;
    using School = Core::MagicSchool;
    // Builds a filter from a default one inside an expression, so that each row of the table can
    // set just the fields it needs.
    auto filter  = [](auto change) {
        Core::SpellFilter f;
        change(f);
        return f;
    };
    const QString blind = spellName("sod.spell.blind");
    struct Case {
        const char*       name;
        Core::SpellFilter filter;
        QStringList       texts;
    };
    // Levels rising from 1 collapse to a range, but {3, 2, 1} is listed as given, so the order of
    // the levels is kept. All five levels, in any order shown here, count as immunity to
    // everything, as do the flag and the four schools. That single line replaces the rest: the
    // Mind tag beside the five levels adds nothing.
    const Case cases[] = {
        {"empty", {}, {}},
        {"levels 1 to 3", filter([](auto& f) {
             f.levels = {1, 2, 3};
         }),
            {"Immune to magic levels 1-3"}},
        {"levels 1 to 4", filter([](auto& f) {
             f.levels = {1, 2, 3, 4};
         }),
            {"Immune to magic levels 1-4"}},
        {"levels reversed", filter([](auto& f) {
             f.levels = {3, 2, 1};
         }),
            {"Immune to magic levels 3,2,1"}},
        {"all levels", filter([](auto& f) {
             f.levels = {5, 4, 3, 2, 1};
             f.tags   = {Tag::Mind};
         }),
            {"Immune to all magic"}},
        {"the all flag", filter([](auto& f) { f.all = true; }), {"Immune to all magic"}},
        {"four schools", filter([](auto& f) {
             f.schools = {School::Water, School::Air, School::Fire, School::Earth};
         }),
            {"Immune to all magic"}},
        {"tags, schools and a spell", filter([this](auto& f) {
             // Seven tags yield six lines, as Offensive has no text of its own. Lines for tags
             // come first, then schools, then single spells.
             f.tags       = {Tag::Offensive, Tag::FireElem, Tag::Mind, Tag::Vision, Tag::Ice, Tag::Lightning, Tag::AirElem};
             // Fire gives its own line after the tags, while Any adds none.
             f.schools    = {School::Fire, School::Any};
             f.onlySpells = {spell("sod.spell.blind")};
             f.notSpells  = {spell("sod.spell.curse")};
         }),
            {"Immune to pure Fire spells", "Immune to mind control spells", "Blind, immune to spells targeting vision",
                "Immune to Ice", "Immune to Lightnings", "Immune to Lightnings and Armageddon", "Immune to Fire magic",
                QString("Immune to '%1' spell").arg(blind)}},
        {"only not-lists", filter([this](auto& f) {
             // Exceptions and the teachable flag only narrow a filter, so on their own they name
             // no immunity and the list stays empty.
             f.notSpells     = {spell("sod.spell.curse")};
             f.teachableOnly = true;
         }),
            {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.immuneInfo(c.filter), c.texts) << c.name;
}

TEST_F(UnitCardTest, VulnerabilitiesAndChargedAttacks)
{
    using Element = Abilities::AttackWithElement;
    using Tag     = Core::SpellTag;
    // One record serves all three checks in turn, so each later step must overwrite every field
    // the previous one set.
    Core::LibraryUnit record;
    EXPECT_EQ(probe.vulnerabilityInfo(&record), QStringList());

    // Three tags give two lines, because Control and Mind together produce a single mind control
    // sentence.
    record.abilities.vulnerable.tags          = {Tag::Ice, Tag::Control, Tag::Mind};
    record.abilities.vulnerable.onlySpells    = {spell("sod.spell.armageddon")};
    // A level in the vulnerable filter has no sentence, so this line must leave the expected list
    // unchanged.
    record.abilities.vulnerable.levels        = {1};
    record.abilities.vulnerableAgainstElement = Element::Fire;
    // The unit's own attack element is reported in the same list: a Magic attack is told as weak
    // against magic immune targets.
    record.abilities.attackWithElement        = Element::Magic;
    EXPECT_EQ(probe.vulnerabilityInfo(&record),
        QStringList({"Vulnerable to Ice", "Vulnerable to mind control spells",
            QString("Vulnerable to '%1' spell").arg(spellName("sod.spell.armageddon")), "Vulnerable to fire charges",
            "Weak attack against magic immune"}));

    record.abilities.vulnerable               = {};
    // Mind and Undead are elements without a sentence here. With the filter emptied as well, the
    // result must be empty again.
    record.abilities.vulnerableAgainstElement = Element::Mind;
    record.abilities.attackWithElement        = Element::Undead;
    EXPECT_EQ(probe.vulnerabilityInfo(&record), QStringList());
}

TEST_F(UnitCardTest, CastsComeFromTheBattleStackWhenThereIsOne)
{
    Core::AdventureStack                    stack(unit("sod.unit.pikeman"), 4);
    // The chance stays at its default, and the text then has no percentage. The second cast sets
    // 1/4 and is told with 25%.
    Core::LibraryUnit::Abilities::CastOnHit always;
    always.params.spell = spell("sod.spell.curse");
    Core::LibraryUnit::Abilities::CastOnHit sometimes;
    sometimes.params.spell     = spell("sod.spell.blind");
    sometimes.chance           = Core::BonusRatio(1, 4);
    stack.estimated.castsOnHit = {always, sometimes};
    EXPECT_EQ(probe.castsInfo(nullptr, &stack),
        QStringList({QString("Casting '%1' on hit").arg(spellName("sod.spell.curse")),
            QString("Casting '%1' on hit with 25% chance").arg(spellName("sod.spell.blind"))}));

    // From here on the same adventure stack is passed along with a battle stack. Its two casts on
    // hit no longer appear, which proves that the battle stack's current values take over instead
    // of being merged.
    Core::BattleStack battle(&stack, nullptr, Core::BattleStack::Side::Attacker);
    battle.current.fixedCast.params.spell = spell("sod.spell.bless");
    battle.current.fixedCast.count        = 3;
    EXPECT_EQ(
        probe.castsInfo(&battle, &stack), QStringList({QString("Casting '%1' (3 times)").arg(spellName("sod.spell.bless"))}));
    // The spell is still set, but with no casts left the line disappears rather than reading "0
    // times".
    battle.current.fixedCast.count = 0;
    EXPECT_EQ(probe.castsInfo(&battle, &stack), QStringList());
}

TEST_F(UnitCardTest, AnAdventureStackShowsItsSequencesWithoutBattleRows)
{
    const Core::AdventureStack& pikemen = army.squad.stacks[0];
    UnitInfoWidget              card(nullptr, &pikemen, services.get(), false, nullptr);
    const auto                  rows = statRows(card);
    // Outside battle there is no order row, health is titled "Max Health", and the pikemen have no
    // shots row.
    EXPECT_EQ(titles(rows), (std::vector<QString>{"Attack", "Defense", "Damage", "Max Health", "Speed"}));
    const Core::UnitPrimaryParams& base = pikemen.library->primary;
    const Core::UnitPrimaryParams& est  = pikemen.estimated.primary;
    // A sequence takes the base, estimated and current value. Without a battle there is no
    // separate current value, so the estimated one is passed twice.
    EXPECT_EQ(rows[0].second, FormatUtils::formatSequenceInt(base.ad.attack, est.ad.attack, est.ad.attack));
    EXPECT_EQ(rows[3].second, FormatUtils::formatSequenceInt(base.maxHealth, est.maxHealth, est.maxHealth));
    EXPECT_TRUE(Testing::childrenOfType<EffectsListWidget>(&card).isEmpty());
    EXPECT_FALSE(card.isShowModal());
    // The false passed to the constructor makes this an embedded card: it is not modal and has
    // neither of the two buttons.
    EXPECT_EQ(buttonNamed(card, "Disband squad"), nullptr);
    EXPECT_EQ(buttonNamed(card, "Close"), nullptr);

    // The title is the count with the name form for it, in gold.
    const QString title = services.get()->units()->find(pikemen.library)->getNameWithCount(10, GuiUnit::Variation::Normal);
    // The title is one label among others, so all are scanned for an exact match, markup included.
    // The count of 10 must agree with the fixture's army.
    bool          found = false;
    for (DarkFrameLabel* label : Testing::childrenOfType<DarkFrameLabel>(&card))
        found = found || label->text() == QString("<font color=\"#EDD57A\">%1</font>").arg(title);
    EXPECT_TRUE(found) << title.toStdString();
}

TEST_F(UnitCardTest, ABattleStackShowsShotsHealthOrderAndItsEffectsThreeToARow)
{
    const Core::AdventureStack& archers = army.squad.stacks[1];
    Core::BattleStack           battle(&archers, nullptr, Core::BattleStack::Side::Attacker);
    battle.count                  = 5;
    battle.health                 = 7;
    battle.remainingShoots        = 3;
    // The order is stored from zero and shown from one, hence "#1" below.
    battle.sameSpeedOrder         = 0;
    // The current values start as a copy of the estimated ones, and then shots and attack are
    // changed. The raised attack makes the third number of the sequence differ, so a card that
    // ignored the battle values would fail.
    battle.current.primary        = archers.estimated.primary;
    battle.current.primary.shoots = 12;
    battle.current.primary.ad.attack += 2;
    // Seven effects are enough for two full rows of three and a last row with one, which covers
    // both a full and a partial row.
    for (int i = 0; i < 7; ++i) {
        Core::BattleStack::AppliedEffect effect;
        effect.params.spell = spell("sod.spell.bless");
        effect.roundsLeft   = i + 1;
        battle.appliedEffects.push_back(effect);
    }
    UnitInfoWidget card(&battle, &archers, services.get(), false, nullptr);
    const auto     rows = statRows(card);
    // This has to stop the test on failure, because the checks after it index up to rows[6].
    ASSERT_EQ(
        titles(rows), (std::vector<QString>{"Attack", "Defense", "Shoots", "Damage", "Health", "Speed", "Order on same spd."}));
    const Core::UnitPrimaryParams& base = archers.library->primary;
    const Core::UnitPrimaryParams& est  = archers.estimated.primary;
    EXPECT_EQ(rows[0].second, FormatUtils::formatSequenceInt(base.ad.attack, est.ad.attack, est.ad.attack + 2));
    EXPECT_EQ(rows[2].second, "3 / 12");
    EXPECT_EQ(rows[4].second, "7 / " + FormatUtils::formatSequenceInt(base.maxHealth, est.maxHealth, est.maxHealth));
    EXPECT_EQ(rows[6].second, "#1");

    const QList<EffectsListWidget*> lists = Testing::childrenOfType<EffectsListWidget>(&card);
    ASSERT_EQ(lists.size(), 1);
    auto* grid = qobject_cast<QGridLayout*>(lists[0]->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    const int expected[3] = {3, 3, 1};
    for (int row = 0; row < 3; ++row) {
        int filled = 0;
        // An empty cell returns null, so this counts the cells really filled in each row and
        // catches gaps that the row count alone would miss.
        for (int column = 0; column < 3; ++column)
            filled += grid->itemAtPosition(row, column) ? 1 : 0;
        EXPECT_EQ(filled, expected[row]) << row;
    }

    // A shooter without the trait has no shots row.
    Core::LibraryUnit melee = *archers.library;
    // Works on a copy so that the shared library record keeps its trait. The copy must outlive the
    // stack and the card built on it.
    melee.traits.ranged     = false;
    Core::AdventureStack meleeStack(&melee, 12);
    meleeStack.estimated = archers.estimated;
    Core::BattleStack meleeBattle(&meleeStack, nullptr, Core::BattleStack::Side::Attacker);
    // Shots are still set to 12, so the missing row can be explained only by the trait and not by
    // an empty supply.
    meleeBattle.current.primary.shoots = 12;
    CardProbe meleeCard(&meleeBattle, &meleeStack, services.get(), false, nullptr);
    EXPECT_EQ(titles(statRows(meleeCard)),
        (std::vector<QString>{"Attack", "Defense", "Damage", "Health", "Speed", "Order on same spd."}));
}

TEST(EffectsButton, DrawsTheRoundsIntoTheBottomRightCorner)
{
    EffectsButton button(nullptr);
    EXPECT_EQ(button.size(), QSize(48, 36));
    // The icon is smaller than the 48 by 36 button. That leaves an area to its right and below
    // where anything visible must have been drawn in addition to it.
    QPixmap icon(20, 20);
    icon.fill(Qt::red);
    button.setEffect(icon, 3);
    const QImage image = button.pixmap(Qt::ReturnByValue).toImage();
    ASSERT_EQ(image.size(), QSize(48, 36));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    // Column 30 lies beyond the 20 pixels of the icon, so full transparency here shows that the
    // icon is neither stretched nor placed on a filled background.
    EXPECT_EQ(image.pixelColor(30, 5).alpha(), 0);
    // Counts visible pixels in the 12 by 16 corner, which the icon cannot reach. Asking for just
    // one or more keeps the check independent of the font and its smoothing.
    int lit = 0;
    for (int y = 20; y < 36; ++y)
        for (int x = 36; x < 48; ++x)
            lit += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    EXPECT_GT(lit, 0);
}

TEST_F(UnitCardTest, DisbandingAsksFirstAndClosesTheCardOnlyWhenConfirmed)
{
    const Core::AdventureStack* pikemen = &army.squad.stacks[0];
    // Each answer gets a new card, since confirming closes the card. The refusal runs first and
    // must leave it open with nothing deleted.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        UnitInfoWidget card(nullptr, pikemen, services.get(), true, nullptr);
        EXPECT_TRUE(card.isShowModal());
        EXPECT_NE(buttonNamed(card, "Close"), nullptr);
        FlatButton* disband = buttonNamed(card, "Disband squad");
        ASSERT_NE(disband, nullptr);
        // The card has to be visible before the click, or the last check could not tell a card
        // that stayed open from one never shown.
        card.show();
        std::vector<Core::AdventureStackConstPtr> deleted;
        QObject::connect(
            &card, &UnitInfoWidget::deleteStack, [&](Core::AdventureStackConstPtr stack) { deleted.push_back(stack); });
        QString            question;
        // The handler must be in place before the click, as it answers the question while the
        // click is still being processed. It gathers the text of every label first, so the wording
        // can be checked after the dialog is gone.
        ModalDialogHandler handler([&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                question += label->text();
            if (confirm)
                dialog->accept();
            else
                dialog->reject();
        });
        disband->click();
        EXPECT_EQ(handler.runs(), 1);
        EXPECT_TRUE(question.contains("Are you sure to disband this squad?")) << question.toStdString();
        // Comparing whole vectors checks three things at once: no signal after a refusal, exactly
        // one after a confirmation, and that it carries the pointer to this very stack.
        EXPECT_EQ(
            deleted, confirm ? std::vector<Core::AdventureStackConstPtr>{pikemen} : std::vector<Core::AdventureStackConstPtr>{});
        EXPECT_EQ(card.isVisible(), !confirm);
    }
}

}
