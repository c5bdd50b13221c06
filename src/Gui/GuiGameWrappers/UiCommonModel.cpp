/*
 * Collects the pictures, sounds and movies that widgets share, and words the explanation of a luck
 * or morale value. The constructor asks the graphics library and the music box for handles and
 * stores them in public members; the resource icon maps stay empty here, to be filled from
 * outside. The two description methods first gather one line per cause and then pass the list to
 * appendTotal, which adds the closing lines. That order matters, because appendTotal judges by an
 * empty list whether any cause was found.
 */
#include "UiCommonModel.hpp"

#include "FormatUtils.hpp"
#include "IMusicBox.hpp"
#include "LocalizedText.hpp"

#include "Records/LibraryFaction.hpp"
#include "Rules/RngDetails.hpp"

#include <string>
#include <vector>

namespace Zarovia::Gui {

namespace {

using PixmapKey = IGraphicsLibrary::PixmapKey;

// Frames 0 to count - 1 of one sprite: the normal, on, disabled and selected pictures.
IAsyncIconPtr frameIcon(const IGraphicsLibrary* graphics, const std::string& sprite, int count)
{
    // The place in the key list decides the state a picture stands for, so a count of 2 gives just
    // the normal and the on picture, and 3 adds the disabled one.
    std::vector<PixmapKey> keys;
    for (int index = 0; index < count; ++index)
        keys.push_back({sprite, 0, index});
    return graphics->getIcon(keys);
}

// Frame 0 of each sprite, in order.
IAsyncIconPtr spritesIcon(const IGraphicsLibrary* graphics, const std::vector<std::string>& sprites)
{
    // Serves buttons whose states are separate sprites rather than frames of one; the order of the
    // names therefore has to be that of the states.
    std::vector<PixmapKey> keys;
    for (const std::string& sprite : sprites)
        keys.push_back({sprite, 0, 0});
    return graphics->getIcon(keys);
}

IAsyncPixmapPtr frame(const IGraphicsLibrary* graphics, const std::string& sprite, int index)
{
    return graphics->getPixmapByKey({sprite, 0, index});
}

// The closing lines of a luck or morale explanation, in the texts of the one or the other.
struct RngTexts {
    // %1 may occur more than once, as one arg call fills all its places.
    QString minimal; // %1 the minimal value, %2 the total
    QString none;
    QString positive; // %1 the chance
    QString positiveNeutralized;
    QString negative;
    QString negativeNeutralized;
};

// The minimal-value line, "No modificators" when no line explains the value yet, then the chance
// of the value in effect (the minimal one when the total is below it) unless that is 0.
void appendTotal(QStringList& lines, const RngTexts& texts, int total, int minimal, const Core::BonusRatio& chance)
{
    // With a minimal value of 1 and a total of -2 the line says that the total rises from -2 to
    // +1. The minimal value must be filled in first, since arg takes the lowest placeholder. A
    // minimal value of 0 or less adds no line, though it still counts below.
    if (minimal > 0 && total < minimal)
        lines << texts.minimal.arg(minimal).arg(total);
    if (lines.isEmpty())
        lines << texts.none;
    // A total of -2 with a minimal value of 0 gives 0, so no chance line follows; with a minimal
    // value of -1 it gives -1 and the negative texts.
    const int effective = total < minimal ? minimal : total;
    if (effective == 0)
        return;
    lines << (effective > 0 ? texts.positive : texts.negative).arg(FormatUtils::formatBonus(chance, false, 1));
    // The value in effect is not 0 here, so a chance of 0 means that something cancelled it. The
    // line comes after the chance line, which is shown in this case too.
    if (chance.num() == 0)
        lines << (effective > 0 ? texts.positiveNeutralized : texts.negativeNeutralized);
}

}

UiCommonModel::UiCommonModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : QObject(parent)
{
    // The graphics library is used without a test and must not be null, whereas the music box may
    // be.
    const IGraphicsLibrary* g = graphicsLibrary;

    using Type = Core::HeroPrimaryParamType;
    struct StatRow {
        Type    type;
        QString name;
        QString descr;
        int     mediumFrame; // "pskil42" holds intelligence and mana in each other's frame
    };
    // The texts are translated once, here, so they keep the language installed when the model is
    // built. The strings from the getters are translated on each call instead.
    const StatRow stats[] = {
        {Type::Attack, tr("Attack"), tr("{Attack} of hero increases creature damage"), 0},
        {Type::Defense, tr("Defense"), tr("{Defense} of hero decreases damage taken by creature"), 1},
        {Type::SpellPower, tr("Spell Power"), tr("{Spell Power} determines duration and efficency of spells"), 2},
        {Type::Intelligence, tr("Intelligence"),
            tr("{Intelligence} determines how many mana hero has.<br>Usually mana is 10 times of {Intelligence}."), 5},
        {Type::Experience, tr("Experience"),
            tr("{Level}: %1<br><br>{Current experience:} %2<br><br>{Next level:} %3<br><br>{Remain experience:} %4"), 4},
        {Type::Mana, tr("Mana"),
            tr("{Mana}<br><br>Current mana is %1 from %2 possible. <br>Hero can have mana above maximum, but it won't "
               "regenerate every day."),
            3},
    };
    for (const StatRow& stat : stats) {
        // The enum value doubles as the frame number in "pskil32" and "pskill", so renumbering the
        // enum would change the pictures. Only "pskil42" goes by mediumFrame.
        const int key = int(stat.type);
        primaryStats.insert(stat.type,
            PrimaryStat{stat.name, FormatUtils::prepareDescription(stat.descr), frame(g, "pskil32", key),
                frame(g, "pskil42", stat.mediumFrame), frame(g, "pskill", key)});
    }

    spellBook.background     = frame(g, "spelbk2", 0);
    // Position i in the list shows frame tabFrames[i], so the second tab shows frame 3. The first
    // four entries equal schoolFrames, which keeps tab i and school i together.
    const int tabFrames[]    = {0, 3, 1, 2, 4};
    const int schoolFrames[] = {0, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        spellBook.tabs.append(frame(g, "speltab", tabFrames[i]));
        // There are five tabs but four schools; without this test the last round would read past
        // the end of schoolFrames.
        if (i < 4)
            spellBook.schools.append(frame(g, "schools", schoolFrames[i]));
    }
    spellBook.pageTurnLeft  = frame(g, "speltrnl", 0);
    spellBook.pageTurnRight = frame(g, "speltrnr", 0);

    unitDisbandPixmap = frame(g, "iviewcr2", 0);

    buttons.close       = frameIcon(g, "hsbtns", 2);
    buttons.ok          = frameIcon(g, "iokay", 3);
    buttons.cancel      = frameIcon(g, "icancel", 3);
    buttons.scrollLeft  = frameIcon(g, "hsbtns3", 3);
    buttons.scrollRight = frameIcon(g, "hsbtns5", 3);

    if (musicBox) {
        Sound::IMusicBox::EffectSettings click;
        click.preset = Sound::IMusicBox::EffectSettings::Preset::Button;
        clickSound   = musicBox->effectPrepare(click);
    }

    // The second picture is frame 3 of the sprite, not frame 1, so frameIcon cannot build these
    // two.
    heroDialog.distantFormation = g->getIcon({{"hsbtns6", 0, 0}, {"hsbtns6", 0, 3}});
    heroDialog.compactFormation = g->getIcon({{"hsbtns7", 0, 0}, {"hsbtns7", 0, 3}});
    heroDialog.tactics          = frameIcon(g, "hsbtns8", 3);
    heroDialog.split            = frameIcon(g, "hsbtns9", 3);
    heroDialog.deleteHero       = frameIcon(g, "hsbtns2", 3);
    heroDialog.bag              = frameIcon(g, "bckpck", 2);
    heroDialog.listInfo         = frameIcon(g, "hsbtns4", 2);
    heroDialog.flag             = frame(g, "crest58", 0);

    // The frames count from 0, so the value is shifted by 3: -3 takes frame 0, 0 takes frame 3 and
    // 3 takes frame 6. A value outside this range has no entry in the maps.
    for (int value = -3; value <= 3; ++value) {
        luckIcons.large.insert(value, frame(g, "ilck82", value + 3));
        luckIcons.medium.insert(value, frame(g, "ilck42", value + 3));
        luckIcons.small.insert(value, frame(g, "ilck22", value + 3));
        moraleIcons.large.insert(value, frame(g, "imrl82", value + 3));
        moraleIcons.medium.insert(value, frame(g, "imrl42", value + 3));
        moraleIcons.small.insert(value, frame(g, "imrl22", value + 3));
    }

    victory.movie = g->getVideo("win3");
    defeat.movie  = g->getVideo("lbloop");
    if (musicBox) {
        using Preset = Sound::IMusicBox::MusicSettings::Preset;
        Sound::IMusicBox::MusicSettings won(Preset::Win);
        // Looping is switched off before the settings are handed over, so the result music plays
        // once and ends.
        won.loop      = false;
        victory.music = musicBox->musicPrepare(won);
        Sound::IMusicBox::MusicSettings lost(Preset::Lose);
        lost.loop    = false;
        defeat.music = musicBox->musicPrepare(lost);
    }

    battleControls.wait         = spritesIcon(g, {"icm0060", "icm0061", "icm0062"});
    battleControls.guard        = spritesIcon(g, {"icm0070", "icm0071", "icm0072"});
    battleControls.spellBook    = spritesIcon(g, {"icm0050", "icm0051", "icm0052"});
    battleControls.surrender    = spritesIcon(g, {"icm0010", "icm0011", "icm0012"});
    battleControls.settings     = spritesIcon(g, {"icm0040", "icm0041", "icm0042"});
    battleControls.unitCast     = spritesIcon(g, {"icm0030", "icm0031", "icm0032"});
    battleControls.rangeAttack  = spritesIcon(g, {"icmalt030", "icmalt031", "icmalt032"});
    battleControls.meleeAttack  = spritesIcon(g, {"icmalt020", "icmalt021", "icmalt022"});
    battleControls.splashAttack = spritesIcon(g, {"icmalt010", "icmalt011", "icmalt012"});
}

UiCommonModel::~UiCommonModel() = default;

QString UiCommonModel::getCommonString(UIString value) const
{
    // The switch has no default, so a compiler can warn when a new enumerator lacks a text.
    switch (value) {
        case UIString::Close: return tr("Close");
        case UIString::Cancel: return tr("Cancel");
    }
    return QString();
}

QStringList UiCommonModel::getLuckDescription(const Core::LuckDetails& details) const
{
    QStringList lines;
    // A cause of 0 gets no line. A negative one loses the plus of the text through signedArg, so
    // -1 reads as "-1" and not as "+-1".
    if (details.creatures != 0)
        lines << signedArg(tr("Creatures present who adds luck: +%1"), details.creatures);
    if (details.skill != 0)
        lines << signedArg(tr("Luck skill bonus: +%1"), details.skill);
    if (details.artifacts != 0)
        lines << signedArg(tr("Artifacts: +%1"), details.artifacts);
    // The texts fill RngTexts by position and are all strings, so two in the wrong order would
    // still compile and show the wrong line.
    appendTotal(lines,
        {tr("Creature minimal luck is +%1, increasing total luck from %2 to +%1"), tr("No modificators"),
            tr("Chance of positive luck: %1"), tr("Positive luck was neutralized by artifact or terrain"),
            tr("Chance of negative luck: %1"), tr("Negative luck was neutralized by artifact or terrain")},
        details.total, details.minimalLuckLevel, details.chance);
    return lines;
}

QStringList UiCommonModel::getMoraleDescription(const Core::MoraleDetails& details) const
{
    QStringList lines;
    // The text holds a fixed -1; the field only decides whether the line appears.
    if (details.undead != 0)
        lines << tr("Army has undead: -1");
    // extraFactions counts those beyond the first, hence the + 1: with 2 extra and a bonus of -1
    // the line reads "Army has 3 different factions: -1". A bonus of 0 gives no line.
    if (details.factionsBonus == 1)
        lines << tr("All army within same faction: +1");
    else if (details.factionsBonus < 0)
        lines << tr("Army has %1 different factions: %2").arg(details.extraFactions + 1).arg(details.factionsBonus);
    if (details.creatures != 0)
        lines << signedArg(tr("Creatures present who adds morale: +%1"), details.creatures);
    if (details.leadership != 0)
        lines << signedArg(tr("Leadership bonus: +%1"), details.leadership);
    if (details.artifacts != 0)
        lines << signedArg(tr("Artifacts: +%1"), details.artifacts);
    // This line also fills the list, so "No modificators" does not appear for such a creature even
    // without other causes.
    if (details.unaffected)
        lines << tr("Creature is unaffected by morale");
    appendTotal(lines,
        {tr("Creature minimal morale is +%1, increasing total morale from %2 to +%1"), tr("No modificators"),
            tr("Chance of positive morale: %1"), tr("Positive morale was neutralized by artifact or terrain"),
            tr("Chance of negative morale: %1"), tr("Negative morale was neutralized by artifact or terrain")},
        details.total, details.minimalMoraleLevel, details.chance);
    return lines;
}

}
