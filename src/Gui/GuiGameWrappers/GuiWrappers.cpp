// The record wrappers: their handles, stub fallbacks and texts.

#include "GuiArtifact.hpp"
#include "GuiFaction.hpp"
#include "GuiHero.hpp"
#include "GuiMapBank.hpp"
#include "GuiPlayer.hpp"
#include "GuiProviders.hpp"
#include "GuiSkill.hpp"
#include "GuiSpell.hpp"
#include "GuiTerrain.hpp"
#include "GuiUnit.hpp"
#include "LocalizedText.hpp"
#include "ResourceAmountHelper.hpp"

#include "FormatUtils.hpp"
#include "IMusicBox.hpp"
#include "Logger.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtCore/QStringList>

#include <algorithm>
#include <vector>

namespace Zarovia::Gui {

namespace {

// Turns the key text of a record into a picture handle. The graphics library does the parsing, so
// the notation for group and frame is known in one place only. The picture itself is taken from
// the handle later, in pixmapOf.
IAsyncPixmapPtr pixmapByKeyString(const IGraphicsLibrary* graphicsLibrary, const std::string& keyText)
{
    return graphicsLibrary->getPixmapByKey(graphicsLibrary->splitKeyFromString(keyText));
}

// The sprite, or the stub when the sprite does not exist.
IAsyncSpritePtr spriteOrStub(const IGraphicsLibrary* graphicsLibrary, const std::string& id, const std::string& stub)
{
    // The handle is used without a null check, so getObjectAnimation has to return one even for an
    // id it does not know. The stub is not checked in turn: the result can still be a handle whose
    // sprite does not exist.
    IAsyncSpritePtr sprite = graphicsLibrary->getObjectAnimation(id);
    return sprite->exists() ? sprite : graphicsLibrary->getObjectAnimation(stub);
}

// A null handle gives a null picture. GuiMapBank depends on this, as it leaves its icon handle
// empty when the bank has no default object definition.
QPixmap pixmapOf(const IAsyncPixmapPtr& handle)
{
    return handle ? handle->get() : QPixmap();
}

ISpritePtr spriteOf(const IAsyncSpritePtr& handle)
{
    return handle ? handle->get() : ISpritePtr();
}

// Works for any record with pres.name, untranslatedName and id. It names records for which only
// the raw pointer is at hand, such as the spell of a scroll or the parts of a set.
template<class R>
QString nameOf(const R& record)
{
    return localizedText(record.pres.name, record.untranslatedName, record.id);
}

// The warrior or mage class of the hero's faction; null without a faction.
const Core::LibraryFactionHeroClass* heroClass(const Core::LibraryHero& hero)
{
    if (!hero.factionId)
        return nullptr;
    // The pointer leads into the faction record, so it is valid only as long as that record is.
    return hero.isWarrior ? &hero.factionId->warriorClass : &hero.factionId->mageClass;
}

}

// The provider destructors are defined here rather than in the header. They are the only virtual
// functions of their classes that are not pure, so on many platforms this also places the vtables
// in this library.
GuiUnitProvider::~GuiUnitProvider()   = default;
GuiHeroProvider::~GuiHeroProvider()   = default;
GuiSkillProvider::~GuiSkillProvider() = default;
GuiSpellProvider::~GuiSpellProvider() = default;

// ---- GuiArtifact ----

GuiArtifact::GuiArtifact(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryArtifact* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_iconStash(pixmapByKeyString(graphicsLibrary, source->pres.iconStash))
    , m_iconBonus(pixmapByKeyString(graphicsLibrary, source->pres.iconBonus))
{ }

GuiArtifact::~GuiArtifact() = default;

QPixmap GuiArtifact::getIconStash() const
{
    return pixmapOf(m_iconStash);
}

QPixmap GuiArtifact::getIconBonus() const
{
    return pixmapOf(m_iconBonus);
}

// The count is ignored, as an artifact has a single name form. A scroll whose spell is named Haste
// becomes SCROLL "Haste", and the word SCROLL is not translated.
QString GuiArtifact::getName(int) const
{
    if (const Core::LibrarySpell* spell = m_source->scrollSpell)
        return QStringLiteral("SCROLL \"") + nameOf(*spell) + QStringLiteral("\"");
    // The call is qualified because a plain getName(-1) would pick this same method and recurse
    // without end.
    return AbstractGuiWrapper::getName(-1);
}

QString GuiArtifact::getDescr() const
{
    return localizedDescription(m_source->pres.descr, m_source->untranslatedName, m_source->id);
}

QString GuiArtifact::localizedDisassemblySetDescr() const
{
    QString text = tr("This artifact can be disassembled into: ") + QStringLiteral("<br>");
    // Null parts are skipped. Only the names are escaped: the braces and line breaks are added
    // outside the escape, so that prepareDescription still receives them as markup.
    for (const Core::LibraryArtifact* part : m_source->parts)
        if (part)
            text += QStringLiteral("{") + escapeRecordText(nameOf(*part)) + QStringLiteral("}<br>");
    text += QStringLiteral("<br>") + tr("Press {Control+Left Click} to disassemble");
    return FormatUtils::prepareDescription(text);
}

QString GuiArtifact::localizedPartSetDescr(int assembledCount, const Core::LibraryArtifact* lastRemaining) const
{
    // This method runs on the wrapper of the whole set, not of a part: its own name is the set's
    // name and its own parts give the total.
    const int partCount = int(m_source->parts.size());
    QString   text      = tr("This artifacts is a part of the set: ") + QStringLiteral("<br>{") + escapeRecordText(getName(-1))
        + QStringLiteral("}");
    // A negative count ends the text after the name of the set, and lastRemaining is then ignored
    // too.
    if (assembledCount >= 0) {
        // With 2 of 3 parts worn this reads {2} / {3}. Chained arg calls are fine here because the
        // inserted numbers can't contain a % marker of their own.
        text += QStringLiteral("<br>") + tr("Parts of set assemblied: {%1} / {%2}").arg(assembledCount).arg(partCount);
        if (lastRemaining)
            text += QStringLiteral("<br>") + tr("Last remaining artifact: ") + QStringLiteral("<br>{")
                + escapeRecordText(nameOf(*lastRemaining)) + QStringLiteral("}");
        // The test is for equality, so the invitation to assemble appears at 3 of 3 but not at 2
        // of 3.
        if (assembledCount == partCount)
            text += QStringLiteral("<br><br>")
                + tr("Congratulations! You found all parts of the set!<br>For assembly, press {Control+Left Click}");
    }
    return FormatUtils::prepareDescription(text);
}

// ---- GuiFaction ----

GuiFaction::GuiFaction(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryFaction* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_unitBackground(graphicsLibrary->getObjectAnimation(source->pres.unitBackground))
{ }

GuiFaction::~GuiFaction() = default;

ISpritePtr GuiFaction::getUnitBackground() const
{
    return spriteOf(m_unitBackground);
}

// ---- GuiHero ----

GuiHero::GuiHero(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryHero* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_portraitSmall(pixmapByKeyString(graphicsLibrary, source->pres.portraitSmall))
    , m_portraitLarge(pixmapByKeyString(graphicsLibrary, source->pres.portrait))
    , m_specIcon(pixmapByKeyString(graphicsLibrary, source->specId ? source->specId->pres.icon : std::string()))
{
    // The sprites are set in the body and not in the initialiser list because all three depend on
    // the class looked up here, and two of them on the gender as well.
    const Core::LibraryFactionHeroClass* cls    = heroClass(*source);
    // Any gender other than Male takes the female sprites.
    const bool                           male   = source->pres.gender == Core::LibraryHero::Presentation::Gender::Male;
    // Takes a pointer to member, so the check for a missing class stands in one place and a field
    // is read only when there is a class. A hero without a faction gets an empty id for each
    // sprite.
    const auto                           sprite = [cls](const std::string Core::LibraryFactionHeroClass::Presentation::*field) {
        return cls ? cls->pres.*field : std::string();
    };
    using Pres = Core::LibraryFactionHeroClass::Presentation;
    m_battleSprite =
        spriteOrStub(graphicsLibrary, sprite(male ? &Pres::battleSpriteMale : &Pres::battleSpriteFemale), "stub_hero");
    // Unlike the battle sprite, the adventure sprites have no stub: the handle is kept even if no
    // such sprite exists.
    m_adventureSprite =
        graphicsLibrary->getObjectAnimation(sprite(male ? &Pres::adventureSpriteMale : &Pres::adventureSpriteFemale));
    // One boat sprite serves both genders.
    m_adventureSpriteBoat = graphicsLibrary->getObjectAnimation(sprite(&Pres::adventureSpriteBoat));
}

GuiHero::~GuiHero() = default;

QPixmap GuiHero::getPortraitSmall() const
{
    return pixmapOf(m_portraitSmall);
}

QPixmap GuiHero::getPortraitLarge() const
{
    return pixmapOf(m_portraitLarge);
}

QPixmap GuiHero::getSpecIcon() const
{
    return pixmapOf(m_specIcon);
}

ISpritePtr GuiHero::getBattleSprite() const
{
    return spriteOf(m_battleSprite);
}

ISpritePtr GuiHero::getAdventureSprite() const
{
    return spriteOf(m_adventureSprite);
}

ISpritePtr GuiHero::getAdventureSpriteBoat() const
{
    return spriteOf(m_adventureSpriteBoat);
}

QString GuiHero::getBio() const
{
    // The suffix sets this id apart from the plain hero id, which nameOf passes for the name.
    return localizedDescription(m_source->pres.bio, m_source->untranslatedName, m_source->id + ".bio");
}

QString GuiHero::getClassName() const
{
    const Core::LibraryFactionHeroClass* cls = heroClass(*m_source);
    return cls ? localizedText(cls->pres.name, cls->untranslatedName, cls->id) : QString();
}

QString GuiHero::getSpecName() const
{
    using Type                        = Core::LibraryHeroSpec::Type;
    const Core::LibraryHeroSpec* spec = m_source->specId;
    if (!spec)
        return QString();
    // The linked records are tried before the type, and the first one set wins: skill, then spell,
    // then unit. A speciality of type Income that also links a skill therefore shows the skill's
    // name.
    if (spec->skillId)
        return nameOf(*spec->skillId);
    if (spec->spellId)
        return nameOf(*spec->spellId);
    if (spec->unitId)
        return nameOf(*spec->unitId);
    // Reached only when no unit is linked. These two types have no text of their own here, so the
    // name stays empty and each call logs the warning again.
    if (spec->type == Type::SpecialBallista || spec->type == Type::SpecialCannon) {
        Kestrum::Logger(Kestrum::LogLevel::Warning)
            << "Speciality '" << spec->id << "' of hero '" << m_source->id << "' names no war machine unit";
        return QString();
    }
    if (spec->type == Type::Income) {
        // Only the first entry is shown. The helper sorts by id, so with incomes of "wood" and
        // "gems" it is "gems" each time. For an empty income, value(0) gives a default entry where
        // an index would be out of range.
        const auto income = ResourceAmountHelper().trasformResourceAmount(spec->dayIncome);
        const auto first  = income.value(0);
        // The arg overload with two strings replaces both markers in one pass, so a % sequence
        // inside the resource name is not mistaken for a marker.
        return tr("%1 (+%2/day)").arg(first.name, QString::number(first.amount));
    }
    // The second argument of tr is a disambiguation, which lets translators treat this word apart
    // from the same word used elsewhere.
    if (spec->type == Type::SpecialDragons)
        return tr("Dragons", "speciality");
    if (spec->type == Type::SpecialSpeed)
        return tr("Speed", "speciality");
    // Types without a text above show the raw id, untranslated.
    return QString::fromStdString(spec->id);
}

// ---- GuiMapBank ----

GuiMapBank::GuiMapBank(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryMapBank* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
{
    // A value-initialised index stands for the default definition. If there is none, m_icon stays
    // a null handle and getIcon returns a null picture.
    if (const Core::LibraryObjectDef* def = source->objectDefs.get(Core::ObjectDefIndex{}))
        m_icon = graphicsLibrary->getPixmapByKey({def->id, 0, 0});
    else
        Kestrum::Logger(Kestrum::LogLevel::Warning)
            << "Map bank '" << source->id << "' has no default object definition, so no icon";
    // The names are copied untranslated and in record order, so entry i of the list belongs to
    // variant i of the record.
    for (const auto& variant : source->variants)
        m_variantNames.append(QString::fromStdString(variant.name));
}

GuiMapBank::~GuiMapBank() = default;

QPixmap GuiMapBank::getIcon() const
{
    return pixmapOf(m_icon);
}

// ---- GuiPlayer ----

GuiPlayer::GuiPlayer(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryPlayer* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_icon(pixmapByKeyString(graphicsLibrary, source->pres.icon))
{ }

GuiPlayer::~GuiPlayer() = default;

QPixmap GuiPlayer::getIcon() const
{
    return pixmapOf(m_icon);
}

QColor GuiPlayer::getColor() const
{
    // The record holds the digits without the leading #, which Qt needs to read them as
    // hexadecimal: "ff0000" gives red. Text that Qt can't parse gives an invalid colour.
    return QColor(QStringLiteral("#") + QString::fromStdString(m_source->pres.color));
}

// ---- GuiSkill ----

GuiSkill::GuiSkill(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibrarySecondarySkill* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
{
    // The three arrays have the same size, so one bound serves them all. The record has to supply
    // levels 0 to 2.
    for (size_t level = 0; level < m_iconsSmall.size(); ++level) {
        const auto& icons    = source->pres.levels[level];
        m_iconsSmall[level]  = pixmapByKeyString(graphicsLibrary, icons.iconSmall);
        m_iconsMedium[level] = pixmapByKeyString(graphicsLibrary, icons.iconMedium);
        m_iconsLarge[level]  = pixmapByKeyString(graphicsLibrary, icons.iconLarge);
    }
}

GuiSkill::~GuiSkill() = default;

QPixmap GuiSkill::getIconSmall(int level) const
{
    // The clamp comes before the cast, since a negative level cast to size_t would become a huge
    // index. Level -1 gives the basic icon and level 5 the expert one.
    return pixmapOf(m_iconsSmall[size_t(std::clamp(level, 0, 2))]);
}

QPixmap GuiSkill::getIconMedium(int level) const
{
    return pixmapOf(m_iconsMedium[size_t(std::clamp(level, 0, 2))]);
}

QPixmap GuiSkill::getIconLarge(int level) const
{
    return pixmapOf(m_iconsLarge[size_t(std::clamp(level, 0, 2))]);
}

QString GuiSkill::getDescription(int level) const
{
    const auto& pres = m_source->pres;
    // Levels are not clamped here as they are for the icons: level -1, the untrained state, must
    // not show the basic text.
    switch (level) {
        case 0: return localizedDescription(pres.descrBasic, m_source->untranslatedName, m_source->id);
        case 1: return localizedDescription(pres.descrAdvanced, m_source->untranslatedName, m_source->id);
        case 2: return localizedDescription(pres.descrExpert, m_source->untranslatedName, m_source->id);
        default: return QString();
    }
}

QString GuiSkill::getSkillLevelName(int level)
{
    // The list is built on the first call and then kept, so the names stay in the language that
    // was active at that moment.
    static const QStringList names{tr("None"), tr("Basic"), tr("Advanced"), tr("Expert")};
    if (level < -1 || level > 2)
        return QString();
    // The shift by one maps level -1 to entry 0 and level 2 to entry 3, which is why the range is
    // checked first.
    return names[level + 1];
}

// ---- GuiSpell ----

GuiSpell::GuiSpell(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibrarySpell* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_iconBonus(pixmapByKeyString(graphicsLibrary, source->pres.iconBonus))
    , m_iconInt(pixmapByKeyString(graphicsLibrary, source->pres.iconInt))
    , m_iconTrans(pixmapByKeyString(graphicsLibrary, source->pres.iconTrans))
    , m_iconScroll(pixmapByKeyString(graphicsLibrary, source->pres.iconScroll))
    , m_animation(graphicsLibrary->getObjectAnimation(source->pres.animation))
    , m_bottomAnimation(graphicsLibrary->getObjectAnimation(source->pres.bottomAnimation))
    , m_projectile(graphicsLibrary->getObjectAnimation(source->pres.projectile))
{
    // Programs without sound make the wrappers without a music box.
    if (musicBox) {
        Sound::IMusicBox::EffectSettings settings;
        settings.resourceId = source->pres.sound;
        settings.loop       = false;
        settings.fadeIn     = 100;
        settings.fadeOut    = 100;
        settings.duration   = 0;
        settings.delay      = 0;
        // The prepared effect is kept as long as the wrapper lives and is shared with the callers
        // of getSound. Without a music box it stays null, so they have to check it.
        m_sound             = musicBox->effectPrepare(settings);
    }
}

GuiSpell::~GuiSpell() = default;

QPixmap GuiSpell::getIconBonus() const
{
    return pixmapOf(m_iconBonus);
}

QPixmap GuiSpell::getIconInt() const
{
    return pixmapOf(m_iconInt);
}

QPixmap GuiSpell::getIconTrans() const
{
    return pixmapOf(m_iconTrans);
}

QPixmap GuiSpell::getIconScroll() const
{
    return pixmapOf(m_iconScroll);
}

ISpritePtr GuiSpell::getAnimation() const
{
    return spriteOf(m_animation);
}

ISpritePtr GuiSpell::getBottomAnimation() const
{
    return spriteOf(m_bottomAnimation);
}

ISpritePtr GuiSpell::getProjectile() const
{
    return spriteOf(m_projectile);
}

bool GuiSpell::hasBottomAnimation() const
{
    // Asks the handle only and does not resolve it. There is no null check, as the handle is set
    // once in the constructor and getObjectAnimation is relied on to return one.
    return m_bottomAnimation->exists();
}

bool GuiSpell::hasProjectile() const
{
    return m_projectile->exists();
}

QString GuiSpell::getDescription(int level, int damage) const
{
    // Called from event handlers, so a level out of range is clamped rather than thrown.
    const auto&                 pres   = m_source->pres;
    // The position in this array is the mastery level, so the order must stay none, basic,
    // advanced, expert. Pointers avoid copying the maps.
    const Core::TranslationMap* maps[] = {&pres.descrNormal, &pres.descrBasic, &pres.descrAdvanced, &pres.descrExpert};
    QString text = localizedDescription(*maps[std::clamp(level, 0, 3)], m_source->untranslatedName, m_source->id);
    // The damage is appended after the description has been made into rich text, so the line
    // breaks are written as tags. Zero or negative damage adds nothing.
    if (damage > 0)
        text += QStringLiteral("<br><br>") + tr("Inflicts damage:") + QStringLiteral(" ") + QString::number(damage);
    return text;
}

QString GuiSpell::spellBookInfo(int manaCost, bool compact) const
{
    // The name is escaped before the braces go round it, so characters in the name can't be taken
    // for markup.
    const QString name  = escapeRecordText(getName(-1));
    const QString level = QString::number(m_source->level);
    // All values go into one arg call, so a % in the name does no harm. A level 1 spell named
    // Haste gives "{Haste} (1 lvl.)" when compact, and manaCost is then unused.
    const QString text  = compact
         ? QStringLiteral("{%1} (%2 %3)").arg(name, level, tr("lvl."))
         : QStringLiteral("{%1}<br>%2 %3<br>%4 %5").arg(name, level, tr("lvl."), tr("Mana:"), QString::number(manaCost));
    return FormatUtils::prepareDescription(text);
}

// ---- GuiTerrain ----

GuiTerrain::GuiTerrain(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryTerrain* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_icon(graphicsLibrary->getPixmapByKey({source->pres.defFile, source->pres.centerTilesOffset, 0}))
    , m_graphicsLibrary(graphicsLibrary)
{ }

GuiTerrain::~GuiTerrain() = default;

QPixmap GuiTerrain::getIcon() const
{
    // The icon has the same key as tile 0 but does not depend on centerTilesCount, so it is
    // requested even for a terrain without centre tiles.
    return pixmapOf(m_icon);
}

QPixmap GuiTerrain::getTile(int index) const
{
    const auto& pres = m_source->pres;
    // This check also protects the modulo below from a division by zero.
    if (pres.centerTilesCount <= 0) {
        // The flag is mutable because this getter is const. Without it each request for a tile of
        // such a terrain would log again.
        if (!m_noTilesLogged)
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "Terrain '" << m_source->id << "' has no centre tiles (centerTilesCount " << pres.centerTilesCount << ")";
        m_noTilesLogged = true;
        return QPixmap();
    }
    // With offset 10 and count 4, index 6 gives 10 + 6 % 4 = 12. The index must not be negative,
    // since % keeps the sign. The handle is requested anew on each call, so the graphics library
    // has to outlive the wrapper.
    return m_graphicsLibrary->getPixmapByKey({pres.defFile, pres.centerTilesOffset + index % pres.centerTilesCount, 0})->get();
}

// ---- GuiUnit ----

GuiUnit::GuiUnit(Sound::IMusicBox*, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryUnit* source)
    : QObject(nullptr)
    , AbstractGuiWrapper(source)
    , m_portraitSmall(pixmapByKeyString(graphicsLibrary, source->pres.portraitSM))
    , m_portraitLarge(pixmapByKeyString(graphicsLibrary, source->pres.portrait))
    , m_battleSprite(
          spriteOrStub(graphicsLibrary, source->pres.spriteBattle, source->traits.large ? "stub_unit_wide" : "stub_unit_normal"))
    , m_projectileSprite(source->pres.spriteProjectile.empty()
              ? graphicsLibrary->getObjectAnimation(source->pres.spriteProjectile)
              : spriteOrStub(graphicsLibrary, source->pres.spriteProjectile, "stub_projectile"))
{
    // Asks again with the unit's own id, because m_battleSprite may already be the stub, whose
    // existence says nothing about the unit.
    m_ownBattleSprite = graphicsLibrary->getObjectAnimation(source->pres.spriteBattle)->exists();
    // The ids are taken as they are, not as keys with group and frame.
    std::vector<IGraphicsLibrary::PixmapKey> keys;
    // Splitting keeps empty parts, so "a,,b" gives three keys and each id keeps its position.
    // Spaces are not trimmed, and an empty text still gives one key, with an empty id.
    for (const QString& part : QString::fromStdString(source->abilities.splashButtons).split(QLatin1Char(',')))
        keys.push_back({part.toStdString(), 0, 0});
    m_splashControl = graphicsLibrary->getIcon(keys);
}

GuiUnit::~GuiUnit() = default;

QPixmap GuiUnit::getPortraitSmall() const
{
    return pixmapOf(m_portraitSmall);
}

QPixmap GuiUnit::getPortraitLarge() const
{
    return pixmapOf(m_portraitLarge);
}

ISpritePtr GuiUnit::getBattleSprite() const
{
    return spriteOf(m_battleSprite);
}

ISpritePtr GuiUnit::getProjectileSprite() const
{
    // The stub replaces only a projectile that the record names but that does not exist. A record
    // without a projectile id keeps the plain handle, so no stub is shown for it.
    return spriteOf(m_projectileSprite);
}

QIcon GuiUnit::getSplashControl() const
{
    return m_splashControl->get();
}

QString GuiUnit::getName(int count) const
{
    // The count only selects the form here; getNameWithCount is the one that adds the number.
    return getNameWithCountImpl(count, Variation::Normal);
}

QString GuiUnit::getNameWithCount(int count, Variation variation) const
{
    const QString name = getNameWithCountImpl(count, variation);
    if (count < 1)
        return name;
    // The pattern is translatable so that a language can put the number after the name.
    return tr("%1 %2").arg(QString::number(count), name);
}

QString GuiUnit::getNameWithCountImpl(int count, Variation variation) const
{
    // The forms of the locale whose name the lookup finds, the current one or English, by that
    // language's plural rules: a locale without texts of its own counts as every other text does.
    const auto&       pres     = m_source->pres;
    // One locale is fixed here for both the plural rule and the texts, so the rule of one language
    // is never applied to the words of another.
    const std::string locale   = textLocale(pres.name);
    // As used below, category 0 stands for the base name, 1 for the plural, and 2 and 3 for
    // plurals that may have a form of their own.
    const int         category = pluralCategory(count, QString::fromStdString(locale));
    const auto        hasText  = [&locale](const Core::TranslationMap& texts) {
        // Uses find because a form may lack this locale. An empty text counts as missing too, so a
        // blank entry does not hide a usable form.
        const auto it = texts.ts.find(locale);
        return it != texts.ts.end() && !it->second.empty();
    };
    // Starts from the base name, and each later step replaces the choice only if its own text
    // exists. Category 2 without namePluralExt thus stays with namePlural, and without that with
    // the base name.
    const Core::TranslationMap* chosen = &pres.name;
    if (category > 0 && hasText(pres.namePlural))
        chosen = &pres.namePlural;
    if (category == 2 && hasText(pres.namePluralExt))
        chosen = &pres.namePluralExt;
    else if (category == 3 && hasText(pres.namePluralExt2))
        chosen = &pres.namePluralExt2;
    // Comes last so that a target form wins over the counted forms: for category 2,
    // nameAsTargetPlural replaces namePluralExt. If the target text is missing, the earlier choice
    // stands.
    if (variation == Variation::AsTarget) {
        if (category == 0 && hasText(pres.nameAsTarget))
            chosen = &pres.nameAsTarget;
        else if (category > 0 && hasText(pres.nameAsTargetPlural))
            chosen = &pres.nameAsTargetPlural;
    }
    // Any form other than the base name was chosen only after hasText found it in this locale, so
    // at() can't throw.
    if (chosen != &pres.name)
        return QString::fromStdString(chosen->ts.at(locale));
    return localizedText(pres.name, m_source->untranslatedName, m_source->id);
}

// ---- ResourceAmountHelper ----

ResourceAmountHelper::ResourceAmountHelper()
    : QObject(nullptr)
{ }

ResourceAmountHelper::~ResourceAmountHelper() = default;

QList<ResourceAmountHelper::ResourceInfo> ResourceAmountHelper::trasformResourceAmount(const Core::ResourceAmount& amount) const
{
    // The amount is keyed by record address; the entries go out in id order, which is the same on
    // every run.
    QList<ResourceInfo> result;
    // Null resources are dropped here because both nameOf and the sort below dereference the
    // pointer. Entries with a count of 0 are kept.
    for (const auto& [resource, count] : amount.data)
        if (resource)
            result.append({resource, nameOf(*resource), count});
    // Sorting by id and not by the displayed name also keeps the order the same in each language.
    std::stable_sort(result.begin(), result.end(),
        [](const ResourceInfo& a, const ResourceInfo& b) { return a.resource->id < b.resource->id; });
    return result;
}

}
