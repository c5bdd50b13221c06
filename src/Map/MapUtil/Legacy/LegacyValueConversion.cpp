/*
 * Turns native map records (heroes, squads, rewards, quests, visitables, global events) into the
 * structures of the legacy map, with library pointers replaced by legacy ids. The record
 * converters share small helpers for artifact ids, skills, resource amounts, primary stats and
 * squads, and write into an `out` object the caller supplies. Parts the record marks as not set
 * are mostly skipped, so `out` keeps the values it came with there. The LegacyConversion functions
 * deal with flag lists indexed by legacy id: they save the flags of entries without a database
 * record as a string of 0 and 1, check that string against the list's length, and put the flags
 * back.
 */
#include "Legacy/LegacyValueConversion.hpp"

#include "Legacy/ZRToH3MConverter.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Zarovia {

using LegacyConversion::legacyIdByte;
using LegacyConversion::requiredLegacyId;
using LegacyConversion::setAtLegacyId;

namespace {

// The length of a legacy resource list, which is indexed by legacy id: ids 0 to 6 have a place in
// it.
constexpr size_t s_resourceCount = 7;
// The number of bag entries convertArtifactSet writes at most.
constexpr size_t s_maxBagSlots   = 64;

// The entries of an amount map by legacy id, then record id: the order the legacy fields take.
std::vector<std::pair<Core::LibraryResourceConstPtr, int32_t>> sortedResources(const Core::ResourceAmount& amounts)
{
    // Copied into a vector because the container's own order need not be the order of legacy ids.
    std::vector<std::pair<Core::LibraryResourceConstPtr, int32_t>> result(amounts.data.begin(), amounts.data.end());
    // Called for the check alone, its result is dropped. It has to come before the sort, whose
    // comparison reads legacyId through the pointer.
    for (const auto& [resource, amount] : result)
        requiredLegacyId(resource, "A resource amount");
    // The record id breaks ties, so two resources that share a legacy id still come out in a fixed
    // order.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        if (a.first->legacyId != b.first->legacyId)
            return a.first->legacyId < b.first->legacyId;
        return a.first->id < b.first->id;
    });
    return result;
}

uint32_t unitId(Core::LibraryUnitConstPtr unit)
{
    return static_cast<uint32_t>(requiredLegacyId(unit, "A unit entry"));
}

H3MSecSkill legacySkill(const Core::HeroSkill& skill)
{
    // The legacy level is one higher than the native one: level 0 is written as 1, level 2 as 3.
    return {
        static_cast<uint8_t>(requiredLegacyId(skill.skill, "A secondary skill entry")), static_cast<uint8_t>(skill.level + 1)};
}

// The artifact's own id even for a spell scroll, whose spell is not packed in as legacyArtifactId
// does. No artifact gives s_h3mNone.
uint32_t plainArtifactId(Core::LibraryArtifactConstPtr artifact)
{
    return artifact ? static_cast<uint32_t>(artifact->legacyId) : s_h3mNone;
}

// Settings shared by wandering heroes and the hero settings list.
template<class T>
void convertHeroCommon(const ZRToH3MConverter& converter, const ZRHeroData& data, T& out, H3MFlag& hasSkills,
    std::vector<H3MSecSkill>& skills, bool spellByte)
{
    // Each optional group is written only when its flag is set; the flag itself is copied either
    // way. The skill flag and list come in as parameters because the two output types name those
    // fields differently.
    const Core::AdventureHero& hero = data.m_army.hero;
    out.m_hasExp                    = data.m_hasExp;
    if (data.m_hasExp)
        out.m_exp = static_cast<decltype(out.m_exp)>(hero.experience);
    hasSkills = data.m_hasSecSkills;
    if (data.m_hasSecSkills) {
        for (const Core::HeroSkill& skill : hero.secSkills)
            skills.push_back(legacySkill(skill));
    }
    out.m_primSkillSet.m_hasCustomPrimSkills = data.m_hasPrimSkills;
    if (data.m_hasPrimSkills)
        out.m_primSkillSet.m_primSkills = converter.convertPrimaryStats(hero.primary);
    out.m_spellSet.m_hasCustomSpells = data.m_hasSpells;
    if (data.m_hasSpells) {
        // Past the format's spells only the one spell byte holds an id (254 and 255 are its marks).
        std::vector<uint8_t>& flags = out.m_spellSet.m_spells;
        // Grows the flag list so that `id` becomes its last index, with the new flags at 0: id 100
        // on a list of 70 makes it 101 long. Without the spell byte, or for an id outside 0 to
        // 253, the list keeps its size.
        auto                  fit   = [&](int64_t id) {
            if (spellByte && id >= 0 && id < 254 && static_cast<size_t>(id) >= flags.size())
                flags.resize(static_cast<size_t>(id) + 1);
        };
        for (Core::LibrarySpellConstPtr spell : hero.spellbook) {
            // The list must grow before the flag is set, since setting it needs the index to
            // exist.
            fit(requiredLegacyId(spell, "A spell of the hero"));
            setAtLegacyId(flags, spell, uint8_t(1), "the hero's spell flags");
        }
        // A spell given by its bare legacy id instead of a library record; a negative value means
        // there is none.
        if (data.m_legacySpellId >= 0) {
            fit(data.m_legacySpellId);
            const size_t id = static_cast<size_t>(data.m_legacySpellId);
            // Reached when `fit` did not grow the list: the format has no spell byte, or the id is
            // 254 or more. The check keeps the write below inside the list.
            if (id >= flags.size())
                throw std::out_of_range("The hero's legacy spell id " + std::to_string(id) + " is outside the "
                    + std::to_string(flags.size()) + " spell flags");
            flags[id] = 1;
        }
    }
    out.m_artSet.m_hasArts = data.m_hasArts;
    if (data.m_hasArts)
        converter.convertArtifactSet(hero, out.m_artSet);
    out.m_hasCustomBio = data.m_hasCustomBio;
    if (data.m_hasCustomBio)
        out.m_bio = data.m_bio;
    // -1 stands for no recorded sex and leaves the output's value as it is.
    if (data.m_sex != -1)
        out.m_sex = static_cast<uint8_t>(data.m_sex);
}

}

namespace LegacyConversion {

namespace {

// An index past the end of `recorded` counts as having no record, so the two lists may differ in
// length.
bool isRecorded(const std::vector<bool>& recorded, size_t i)
{
    return i < recorded.size() && recorded[i];
}

// Entries of a list of `length` that have no record, counted without visiting them one by one.
uint64_t unrecordedCount(uint64_t length, const std::vector<bool>& recorded)
{
    // Only the part of `recorded` inside the list is counted; entries beyond it have no record
    // anyway. With length 10 and 8 marks of which 6 are true, the result is 10 - 6 = 4. The cost
    // depends on `recorded`, not on a length that may reach billions.
    const size_t below = static_cast<size_t>(std::min<uint64_t>(length, recorded.size()));
    return length - static_cast<uint64_t>(std::count(recorded.begin(), recorded.begin() + static_cast<ptrdiff_t>(below), true));
}

}

// Collects the flags of the entries without a record, in index order, one character each. Flags
// 1,0,1,1 with records at 0 and 2 give "01", from the entries 1 and 3. The string holds no
// indexes, so applyUnrecordedFlags must walk with the same `recorded` marks.
std::string unrecordedFlags(const std::vector<uint8_t>& flags, const std::vector<bool>& recorded, bool countStored)
{
    std::string result;
    bool        cleared = false;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (isRecorded(recorded, i))
            continue;
        result.push_back(flags[i] ? '1' : '0');
        cleared = cleared || !flags[i];
    }
    // When the count is not stored and all these flags are set, the string is dropped as carrying
    // nothing special. A single cleared flag keeps the whole string, because its characters are
    // matched by position.
    if (!countStored && !cleared)
        result.clear();
    return result;
}

// Gives the length of a flag list and refuses a count or flag string that cannot belong to it. The
// stored count is used when the list is sized and the count is not -1, otherwise the format's own
// count. `key` only names the fields in the error texts.
size_t legacyListLength(int64_t count, bool sized, int32_t formatCount, const std::string& unrecorded,
    const std::vector<bool>& recorded, const std::string& key)
{
    // The largest value of an unsigned 32-bit count.
    constexpr int64_t  s_maxStored       = 0xFFFFFFFFll;
    constexpr uint64_t s_maxWithoutFlags = 65536;
    if (count < -1 || count > s_maxStored)
        throw std::runtime_error("The map's " + key + "Count is " + std::to_string(count) + ", the legacy map stores 0 to "
            + std::to_string(s_maxStored));
    const bool     stored = sized && count >= 0;
    // A negative format count is taken as 0, so the conversion to unsigned cannot turn it into a
    // huge length.
    const uint64_t length = stored ? static_cast<uint64_t>(count) : static_cast<uint64_t>(std::max(formatCount, 0));
    const uint64_t needed = unrecordedCount(length, recorded);
    if (unrecorded.find_first_not_of("01") != std::string::npos)
        throw std::runtime_error("The map's " + key + "Unrecorded holds other characters than 0 and 1");
    // One flag is needed for each entry without a record, or no string at all. A list of 10 with 6
    // records accepts 4 characters or none; with 3, applyUnrecordedFlags would leave the last such
    // entry unset.
    if (!unrecorded.empty() && unrecorded.size() != needed)
        throw std::runtime_error("The map's " + key + "Unrecorded holds " + std::to_string(unrecorded.size())
            + " flags, the list of " + std::to_string(length) + " entries has " + std::to_string(needed)
            + " without a database record");
    // Above 65536 entries a stored count must be backed by the flags it implies, so a bare number
    // cannot ask for a list of billions. A list whose entries all have records passes, as it is no
    // longer than `recorded`.
    if (unrecorded.empty() && stored && needed > 0 && length > s_maxWithoutFlags)
        throw std::runtime_error("The map's " + key + "Count is " + std::to_string(length) + ": its " + std::to_string(needed)
            + " entries without a database record need their flags in " + key + "Unrecorded");
    return static_cast<size_t>(length);
}

// The reverse of unrecordedFlags: hands out the characters in index order to the entries without a
// record. "01" with records at 0 and 2 in a list of 4 sets entry 1 to 0 and entry 3 to 1. Entries
// with a record are not touched.
void applyUnrecordedFlags(std::vector<uint8_t>& flags, const std::string& unrecorded, const std::vector<bool>& recorded)
{
    // An empty string means no flags were recorded, so the list keeps the values it already has.
    if (unrecorded.empty())
        return;
    size_t next = 0;
    for (size_t i = 0; i < flags.size() && next < unrecorded.size(); ++i) {
        if (!isRecorded(recorded, i))
            flags[i] = unrecorded[next++] == '1' ? 1 : 0;
    }
}

}

uint32_t ZRToH3MConverter::legacyArtifactId(Core::LibraryArtifactConstPtr artifact)
{
    if (!artifact)
        return s_h3mNone;
    // A scroll packs its spell into the upper 16 bits and the artifact number 1 into the lower
    // ones: spell 5 gives 5 * 65536 + 1 = 327681.
    if (artifact->scrollSpell)
        return static_cast<uint32_t>(artifact->scrollSpell->legacyId) * 65536u + 1u;
    return static_cast<uint32_t>(artifact->legacyId);
}

void ZRToH3MConverter::convertSquad(const Core::AdventureSquad& squad, H3MStackSet& army) const
{
    // The legacy army keeps the size it came with, so a longer squad is refused rather than cut.
    // Slots after the squad's last stack are left as they were.
    if (squad.stacks.size() > army.m_stacks.size())
        throw std::out_of_range("The squad has " + std::to_string(squad.stacks.size()) + " stacks, the legacy army holds "
            + std::to_string(army.m_stacks.size()));
    for (size_t i = 0; i < squad.stacks.size(); ++i) {
        const Core::AdventureStack& stack = squad.stacks[i];
        H3MStack&                   out   = army.m_stacks[i];
        // A stack is empty when its count is 0 or when it has neither a unit nor an `r` of 0 or
        // more. The library unit wins when both are given.
        if (stack.count == 0 || (!stack.library && stack.r < 0))
            out = {s_h3mNone, 0};
        else if (stack.library)
            out = {unitId(stack.library), static_cast<uint32_t>(stack.count)};
        else
            out = {static_cast<uint32_t>(-2 - stack.r), static_cast<uint32_t>(stack.count)};
    }
}

std::vector<uint32_t> ZRToH3MConverter::convertResourceSet(const Core::ResourceAmount& amounts) const
{
    // Starts at zero for all seven, so a resource the amounts do not name is written as 0. A
    // negative amount keeps its 32-bit pattern: -5 becomes 4294967291.
    std::vector<uint32_t> result(s_resourceCount, 0);
    for (const auto& [resource, amount] : amounts.data)
        setAtLegacyId(result, resource, static_cast<uint32_t>(amount), "the resource amounts");
    return result;
}

std::vector<uint8_t> ZRToH3MConverter::convertPrimaryStats(const Core::HeroPrimaryParams& primary) const
{
    // The order attack, defense, `sp`, intelligence is the one convertSeerReward numbers 0 to 3,
    // so the two must stay in step. Each value is cut to one byte.
    return {static_cast<uint8_t>(primary.ad.attack), static_cast<uint8_t>(primary.ad.defense),
        static_cast<uint8_t>(primary.magic.sp), static_cast<uint8_t>(primary.magic.intelligence)};
}

void ZRToH3MConverter::convertMessageWithBattle(const ZRMessageWithBattle& message, H3MMessage& out) const
{
    out.m_hasMessage = message.m_hasMessage;
    // Without a message the guards are not converted either, and `out` keeps what it had for both.
    if (!message.m_hasMessage)
        return;
    out.m_message            = message.m_message;
    out.m_guards.m_hasGuards = message.m_guards.m_hasGuards;
    convertSquad(message.m_guards.m_creatures, out.m_guards.m_creatures);
}

void ZRToH3MConverter::convertReward(const Core::Reward& reward, H3MReward& out) const
{
    out.m_gainedExp                    = static_cast<uint32_t>(reward.exp);
    out.m_manaDiff                     = static_cast<uint32_t>(reward.mana);
    out.m_luckDiff                     = static_cast<uint8_t>(reward.rng.luck);
    out.m_moraleDiff                   = static_cast<uint8_t>(reward.rng.morale);
    out.m_resourceSet.m_resourceAmount = convertResourceSet(reward.resources);
    out.m_primSkillSet.m_prim          = convertPrimaryStats(reward.stat);
    // The artifacts of all filters go into one flat list; which filter an artifact came from is
    // not kept.
    for (const Core::ArtifactFilter& filter : reward.artifacts)
        for (Core::LibraryArtifactConstPtr artifact : filter.only)
            out.m_artifacts.push_back(legacyArtifactId(artifact));
    for (const Core::HeroSkill& skill : reward.secSkills)
        out.m_secSkills.push_back(legacySkill(skill));
    for (Core::LibrarySpellConstPtr spell : reward.spells.onlySpells)
        out.m_spells.push_back(static_cast<uint8_t>(requiredLegacyId(spell, "A reward spell")));
    // The stack set may come with preset slots, as convertSquad relies on. Here its length is the
    // number of reward units, so it is emptied first.
    out.m_creatures.m_stacks.clear();
    for (const Core::UnitWithCount& unit : reward.units)
        out.m_creatures.m_stacks.push_back({unitId(unit.id), static_cast<uint32_t>(unit.n)});
    // Invalid is written as 0, the other modes as their own numeric value.
    out.m_movePointMode =
        reward.mpMode == Core::Reward::MovePointsMode::Invalid ? 0u : static_cast<uint32_t>(static_cast<int32_t>(reward.mpMode));
    out.m_movePoints = static_cast<uint32_t>(reward.mp);
}

// The legacy entry holds one reward, while the native one can hold several kinds. The checks run
// in a fixed order and each one that applies overwrites the kind before it, so the last wins:
// experience together with a unit comes out as CREATURE. Reordering the blocks would change which
// reward is kept.
void ZRToH3MConverter::convertSeerReward(const Core::Reward& reward, H3MSeerHutEntry& out) const
{
    using Kind   = H3MSeerHutEntry::RewardType;
    out.m_reward = Kind::NOTHING;
    out.m_rID    = 0;
    out.m_rVal   = 0;
    if (reward.exp != 0)
        out.m_reward = Kind::EXPERIENCE, out.m_rVal = static_cast<uint32_t>(reward.exp);
    if (reward.mana != 0)
        out.m_reward = Kind::MANA_POINTS, out.m_rVal = static_cast<uint32_t>(reward.mana);
    if (reward.rng.morale != 0)
        out.m_reward = Kind::MORALE_BONUS, out.m_rVal = static_cast<uint32_t>(reward.rng.morale);
    if (reward.rng.luck != 0)
        out.m_reward = Kind::LUCK_BONUS, out.m_rVal = static_cast<uint32_t>(reward.rng.luck);
    if (!reward.resources.data.empty()) {
        out.m_reward = Kind::RESOURCES;
        // Only one resource fits, and the last one written stays: of legacy ids 2 and 6 it is 6.
        // The sort makes that choice independent of the container's order.
        for (const auto& [resource, amount] : sortedResources(reward.resources)) {
            out.m_rID  = static_cast<uint32_t>(resource->legacyId);
            out.m_rVal = static_cast<uint32_t>(amount);
        }
    }
    // The index in this array is the stat number stored in m_rID. With several stats set the last
    // one stays: attack 2 and `sp` 3 give m_rID 2 and m_rVal 3.
    const int32_t stats[] = {reward.stat.ad.attack, reward.stat.ad.defense, reward.stat.magic.sp, reward.stat.magic.intelligence};
    for (uint32_t i = 0; i < 4; ++i) {
        if (stats[i] != 0)
            out.m_reward = Kind::PRIMARY_SKILL, out.m_rID = i, out.m_rVal = static_cast<uint32_t>(stats[i]);
    }
    if (!reward.secSkills.empty()) {
        // Only the first skill is taken, and legacySkill has already raised its level by one.
        const H3MSecSkill skill = legacySkill(reward.secSkills.front());
        out.m_reward            = Kind::SECONDARY_SKILL;
        out.m_rID               = skill.m_id;
        out.m_rVal              = skill.m_level;
    }
    if (!reward.artifacts.empty()) {
        // A filter that lists no artifacts has no single id to write, so it is refused before
        // front() is called on an empty list.
        if (reward.artifacts.front().only.empty())
            throw std::runtime_error("A seer reward artifact needs an artifact in its first filter's list");
        out.m_reward = Kind::ARTIFACT;
        out.m_rID    = legacyArtifactId(reward.artifacts.front().only.front());
    }
    if (!reward.spells.isDefault()) {
        // The filter differs from the default but names no spell, so there is no id to store.
        if (reward.spells.onlySpells.empty())
            throw std::runtime_error("A seer reward spell needs a spell in its spell list");
        out.m_reward = Kind::SPELL;
        out.m_rID    = static_cast<uint32_t>(requiredLegacyId(reward.spells.onlySpells.front(), "A seer reward spell"));
    }
    if (!reward.units.empty()) {
        out.m_reward = Kind::CREATURE;
        out.m_rID    = unitId(reward.units.front().id);
        out.m_rVal   = static_cast<uint32_t>(reward.units.front().n);
    }
}

void ZRToH3MConverter::convertQuest(const ZRQuest& quest, MapQuest& out) const
{
    using Mission = MapQuest::Mission;
    using Type    = ZRQuest::Type;
    // Each case fills only the fields its mission uses. Several missions share a field, such as
    // m_134val for the level and both kill missions, so m_missionType decides how the number is
    // read.
    switch (quest.m_type) {
        case Type::Invalid: out.m_missionType = Mission::NONE; break;
        case Type::GetHeroLevel:
            out.m_missionType = Mission::LEVEL;
            out.m_134val      = static_cast<uint32_t>(quest.m_level);
            break;
        case Type::GetPrimaryStat:
            out.m_missionType = Mission::PRIMARY_STAT;
            out.m_2stats      = convertPrimaryStats(quest.m_primary);
            break;
        case Type::KillHero:
            out.m_missionType = Mission::KILL_HERO;
            out.m_134val      = quest.m_targetQuestId;
            break;
        case Type::KillCreature:
            out.m_missionType = Mission::KILL_CREATURE;
            out.m_134val      = quest.m_targetQuestId;
            break;
        case Type::BringArtifacts:
            out.m_missionType = Mission::ART;
            for (Core::LibraryArtifactConstPtr artifact : quest.m_artifacts)
                out.m_5arts.push_back(legacyArtifactId(artifact));
            break;
        case Type::BringCreatures:
            out.m_missionType = Mission::ARMY;
            for (const Core::UnitWithCount& unit : quest.m_units)
                out.m_6creatures.m_stacks.push_back({unitId(unit.id), static_cast<uint32_t>(unit.n)});
            break;
        case Type::BringResource:
            out.m_missionType = Mission::RESOURCES;
            out.m_7resources  = convertResourceSet(quest.m_resources);
            break;
        case Type::BeHero:
            out.m_missionType = Mission::HERO;
            // The target shares the one-byte field with BePlayer, so only the low 8 bits of the id
            // are kept.
            out.m_89val       = static_cast<uint8_t>(quest.m_targetQuestId);
            break;
        case Type::BePlayer:
            out.m_missionType = Mission::PLAYER;
            out.m_89val       = static_cast<uint8_t>(quest.m_targetQuestId);
            break;
        case Type::BeHeroClass:
            out.m_missionType       = Mission::WAIT_FOR_DAY_OR_BE_CLASS;
            // Hero class and day share one mission type and are told apart by this field: 0 for
            // the class, 1 for the day.
            out.m_dayClassDetermine = 0;
            out.m_expectClasses     = quest.m_expectClasses;
            break;
        case Type::WaitUntilDay:
            out.m_missionType       = Mission::WAIT_FOR_DAY_OR_BE_CLASS;
            out.m_dayClassDetermine = 1;
            out.m_minimumDay        = quest.m_minimumDay;
            break;
    }
    // The texts and the last day are written for all quest types, Invalid included.
    out.m_firstVisitText = quest.m_firstVisitText;
    out.m_nextVisitText  = quest.m_nextVisitText;
    out.m_completedText  = quest.m_completedText;
    out.m_lastDay        = quest.m_lastDay;
}

void ZRToH3MConverter::convertArtifactSet(const Core::AdventureHero& hero, H3MArtSet& out) const
{
    // A slot missing from the hero's map gives the same value as a slot holding a null artifact:
    // s_h3mNone.
    auto worn = [&hero](Core::ArtifactSlotType slot) {
        auto it = hero.artifactsOn.find(slot);
        return it == hero.artifactsOn.end() ? s_h3mNone : plainArtifactId(it->second);
    };
    out.m_mainSlots.resize(H3MArtSet::s_mainSlotsCount);
    // The loop index is used directly as the slot type, so the first values of ArtifactSlotType
    // must keep the order of the legacy main slots.
    for (size_t i = 0; i < H3MArtSet::s_mainSlotsCount; ++i)
        out.m_mainSlots[i] = worn(static_cast<Core::ArtifactSlotType>(i));
    out.m_misc5 = worn(Core::ArtifactSlotType::Misc4);
    out.m_cata  = s_h3mNone;
    // The book is a yes or no here: 0 when the hero has one, s_h3mNone when not. No artifact
    // record is looked up.
    out.m_book  = hero.hasSpellBook ? 0u : s_h3mNone;
    out.m_bagSlots.clear();
    // The bag is written in order up to the 64th artifact; those after it are left out without an
    // error.
    for (size_t i = 0; i < hero.artifactsBagList.size() && i < s_maxBagSlots; ++i)
        out.m_bagSlots.push_back(plainArtifactId(hero.artifactsBagList[i]));
}

void ZRToH3MConverter::convertVisitableRewards(const ZRVisitable& visitable, MapVisitableWithReward& out) const
{
    const Core::Reward& reward = visitable.m_reward;
    out.m_customIndex          = static_cast<uint32_t>(visitable.m_customChoice);
    out.m_unitCount            = static_cast<uint32_t>(visitable.m_creatureCount);
    // The artifact and spell ids are written only when the reward names one; otherwise `out` keeps
    // its own values. Only the first of each is taken.
    if (!reward.artifacts.empty() && !reward.artifacts.front().only.empty())
        out.m_artId = plainArtifactId(reward.artifacts.front().only.front());
    if (!reward.spells.onlySpells.empty())
        out.m_spellId = static_cast<uint32_t>(requiredLegacyId(reward.spells.onlySpells.front(), "A reward spell"));
    // The resource pair is written only if m_rewardFields already holds 5, so the caller must fill
    // that list before this call.
    if (std::find(out.m_rewardFields.begin(), out.m_rewardFields.end(), 5u) != out.m_rewardFields.end()) {
        std::vector<std::pair<uint8_t, uint32_t>> pairs;
        for (const auto& [resource, amount] : sortedResources(reward.resources))
            if (amount > 0)
                pairs.push_back({static_cast<uint8_t>(resource->legacyId), static_cast<uint32_t>(amount)});
        // Amounts of 0 or less were left out above, so they do not count towards the two places.
        if (pairs.size() > 2)
            throw std::runtime_error("convertVisitableRewards: this field support max 2 resources");
        // The pairs are sorted by legacy id, but id 6 goes first: ids 2 and 6 are written as 6,
        // then 2. With a single pair the second place is not written.
        if (pairs.size() == 2 && pairs[1].first == 6)
            std::swap(pairs[0], pairs[1]);
        if (!pairs.empty())
            out.m_resourceId1 = pairs[0].first, out.m_resourceAmount1 = pairs[0].second;
        if (pairs.size() == 2)
            out.m_resourceId2 = pairs[1].first, out.m_resourceAmount2 = pairs[1].second;
    }
    // The output list has a fixed number of places. A longer list is refused, a shorter one leaves
    // the remaining places as they were; the skills below follow the same rule.
    if (visitable.m_artifactsForSale.size() > out.m_artifactsForSale.size())
        throw std::out_of_range("The visitable sells " + std::to_string(visitable.m_artifactsForSale.size())
            + " artifacts, the legacy record holds " + std::to_string(out.m_artifactsForSale.size()));
    for (size_t i = 0; i < visitable.m_artifactsForSale.size(); ++i)
        out.m_artifactsForSale[i] = plainArtifactId(visitable.m_artifactsForSale[i]);
    if (visitable.m_skillsToLearn.size() > out.m_skillsToLearn.size())
        throw std::out_of_range("The visitable teaches " + std::to_string(visitable.m_skillsToLearn.size())
            + " skills, the legacy record holds " + std::to_string(out.m_skillsToLearn.size()));
    for (size_t i = 0; i < visitable.m_skillsToLearn.size(); ++i) {
        out.m_skillsToLearn[i] = legacyIdByte(visitable.m_skillsToLearn[i], "A skill to learn");
    }
    out.m_unknown0 = visitable.m_unknown0;
    out.m_unknown1 = visitable.m_unknown1;
    out.m_unknown2 = static_cast<uint8_t>(visitable.m_unknown2);
    out.m_unknown3 = visitable.m_unknown3;
    out.m_unknown4 = static_cast<uint8_t>(visitable.m_unknown4);
}

void ZRToH3MConverter::convertGlobalEvent(const ZRGlobalMapEvent& event, H3MGlobalEvent& out) const
{
    out.m_name                         = event.m_name;
    out.m_message                      = event.m_message;
    out.m_resourceSet.m_resourceAmount = convertResourceSet(event.m_resources);
    // Only the flags of the listed players are set to 1. The others are not cleared, so they keep
    // the values `out` came with.
    for (Core::LibraryPlayerConstPtr player : event.m_players)
        setAtLegacyId(out.m_players, player, uint8_t(1), "the event's player flags");
    out.m_humanAffected    = event.m_humanAffected;
    out.m_computerAffected = event.m_computerAffected ? 1 : 0;
    out.m_firstOccurence   = event.m_firstOccurence;
    out.m_nextOccurence    = event.m_nextOccurence;
    out.m_unknown1         = event.m_unknown1;
    out.m_unknown2         = event.m_unknown2;
    out.m_unknown3         = event.m_unknown3;
    out.m_unknown4         = event.m_unknown4;
}

void ZRToH3MConverter::convertHeroData(const ZRHeroData& data, MapHero& out, const MapFormatFeatures& features) const
{
    // Whether the spell flags may grow past their size depends on the format having the single
    // spell byte.
    convertHeroCommon(*this, data, out, out.m_hasSecSkills, out.m_secSkills, features.m_heroSpellByte);
    out.m_hasArmy = data.m_hasArmy;
    if (data.m_hasArmy)
        convertSquad(data.m_army.squad, out.m_garison);
    out.m_hasName = data.m_hasName;
    if (data.m_hasName)
        out.m_name = data.m_name;
    out.m_hasPortrait = data.m_hasPortrait;
    if (data.m_hasPortrait)
        out.m_portrait = static_cast<uint8_t>(data.m_portrait);
}

// The entry of the hero settings list takes only the shared settings; army, name and portrait are
// not written here. Its spell flags never grow, so a bare legacy spell id past their end is
// refused.
void ZRToH3MConverter::convertHeroData(const ZRHeroData& data, H3MCustomHeroData& out) const
{
    convertHeroCommon(*this, data, out, out.m_hasSkills, out.m_skills, false);
}

}
