/*
 * Holds what is known about a hero in two layers: the members that MetaInfo lists, which persist,
 * and the values derived from them for the current army. An estimation reads the first layer and
 * fills estimated and the army copies at the end of the struct, so both are out of date after an
 * edit until the next estimation runs. resetToRecordStart sets part of the first layer from a
 * library record and leaves the derived values as they were. The nested parameter structs have
 * memberwise equality, while the hero itself declares none.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/ArtifactEnums.hpp"
#include "Values/BonusRatio.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Values/HeroSkill.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryUnit.hpp"
#include "Values/MagicParams.hpp"
#include "Values/PrimaryParams.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/ResourceAmount.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Values/RngChanceMultiplier.hpp"
#include "Rules/RngDetails.hpp"
#include "Values/SpellCastParams.hpp"
#include "Records/SpellFilter.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Zarovia::Core {

// The hero of an army: the persistent part, the estimated part and copies of the squad's results.
struct AdventureHero {
    // One castable spell with the numbers worked out for this hero. The entries live in
    // EstimatedParams::spells, apart from the persistent spellbook, which holds just the spell
    // records.
    struct SpellDetails {
        LibrarySpellConstPtr spell    = nullptr;
        int32_t              manaCost = 0;
        int32_t              level    = 0; // the hero's level in the spell's school
        int32_t              extra    = 0;

        // Compares the spell by its record pointer, together with the three numbers, so a changed
        // mana cost alone makes two entries differ.
        bool operator==(const SpellDetails&) const = default;
    };

    // State of one guarded kind of skill offer at level-up, held once for wisdom and once for the
    // schools. New skills and upgrades have separate flags, and a suggestion is kept apart from a
    // forced offer. The defaults mean that nothing is possible, suggested or forced.
    struct LevelupSkillState {
        bool    possible   = false;
        bool    suggestNew = false;
        bool    suggestUpg = false;
        bool    forceNew   = false;
        bool    forceUpg   = false;
        int32_t period     = 0;

        bool operator==(const LevelupSkillState&) const = default;
    };

    // Candidate skills with their weights, held once for new skills and once for upgrades. Forced
    // candidates have their own map, so they can be handled before or apart from the regular ones
    // without marking each entry.
    struct SkillWeights {
        RecordMap<LibrarySecondarySkill, int32_t> forced;
        RecordMap<LibrarySecondarySkill, int32_t> regular;

        bool operator==(const SkillWeights&) const = default;
    };

    // Slot bookkeeping of the worn artifacts.
    struct ArtifactSlots {
        // The maps hold a number for each slot type, while the sets below record just its
        // presence.
        std::map<ArtifactSlotType, int32_t> mainUsed;
        std::map<ArtifactSlotType, int32_t> required;
        std::map<ArtifactSlotType, int32_t> extraRequired;
        std::map<ArtifactSlotType, int32_t> freeCount;
        std::set<ArtifactSlotType>          allUsed;
        std::set<ArtifactSlotType>          mainUsedSlots;
        std::set<ArtifactSlotType>          extraUsedSlots;
        std::set<ArtifactSlotType>          freeSlots;

        // Map equality compares entries, so a slot type stored with 0 differs from one that is
        // absent. Reading with operator[] inserts such a zero entry and can make two otherwise
        // equal states compare unequal; use find or at for reading.
        bool operator==(const ArtifactSlots&) const = default;
    };

    // Everything derived for the hero. A default-constructed value is the base to build on and is
    // not all zeros: mana regeneration starts at 1, the scouting radius at 5, maxLearningSpell at
    // 2 and greatLibraryVisitLevel at 10. Code that clears the estimate should assign a fresh
    // EstimatedParams instead of zeroing members.
    struct EstimatedParams {
        int32_t                                                          nextDayMovePoints      = 0;
        int32_t                                                          nextDayMovePointsWater = 0;
        int32_t                                                          extraMP                = 0;
        int32_t                                                          extraMPWater           = 0;
        int32_t                                                          armyMovePoints         = 0;
        int32_t                                                          maxMana                = 0;
        int32_t                                                          manaRegenAbs           = 1;
        int32_t                                                          scoutingRadius         = 5;
        int32_t                                                          maxLearningSpell       = 2;
        int32_t                                                          maxTeachingSpell       = 0;
        // Experience is 64-bit because the level table outgrows 32 bits: level 75 needs about 1.97
        // billion, level 76 about 2.37 billion, which is more than an int32_t can hold.
        int64_t                                                          experienceStartLevel   = 0;
        int64_t                                                          experienceNextLevel    = 0;
        HeroPrimaryParams                                                primary;
        PrimaryRngParams                                                 rngParams;
        PrimaryRngParams                                                 rngParamsOpp;
        RngChanceMultiplier                                              rngMult;
        BonusRatio                                                       meleeAttack;
        BonusRatio                                                       rangedAttack;
        BonusRatio                                                       defense;
        MagicIncrease                                                    magicIncrease;
        MagicReduce                                                      unitMagicReduce;
        BonusRatio                                                       magicResistChance;
        SpellFilter                                                      protectSpells;
        SpellFilter                                                      forbidSpells;
        int32_t                                                          unitSpeedAbs = 0;
        int32_t                                                          unitLifeAbs  = 0;
        BonusRatio                                                       unitLife;
        // A set, so the same penalty waived by two sources is held once and no count of sources is
        // kept.
        std::set<RangeAttackPenalty>                                     noPenalty;
        BonusRatio                                                       spReduceOpp;
        BonusRatio                                                       manaIncrease;
        BonusRatio                                                       mpIncrease;
        BonusRatio                                                       mpWaterIncrease;
        bool                                                             regenerateStackHealth = false;
        MoraleDetails                                                    moraleDetails;
        LuckDetails                                                      luckDetails;
        std::vector<SpellDetails>                                        spells;
        MagicSchoolLevels                                                schoolLevels;
        int32_t                                                          extraRounds = 0;
        // Each cast is paired with an artifact record. A vector keeps the order of insertion and
        // lets one artifact appear with several casts.
        std::vector<std::pair<SpellCastParams, LibraryArtifactConstPtr>> spellCasts;
        BonusRatio                                                       surrenderDiscount;
        BonusRatio                                                       neutralJoinChance;
        int32_t                                                          greatLibraryVisitLevel = 10;
        BonusRatio                                                       bonusExperience;
        BonusRatio                                                       eagleEyeChance;
        BonusRatio                                                       necromancy;
        ResourceAmount                                                   dayIncome;
        std::set<LibraryArtifact::Special>                               specials;

        // From here on, the inputs of the level-up choice: they describe which offers may be made
        // and with what weight, not a choice already made.
        LevelupSkillState                       levelupWisdom;
        LevelupSkillState                       levelupSchool;
        std::map<HeroPrimaryParamType, int32_t> levelupPrimaryWeights;
        SkillWeights                            levelupNewSkills;
        SkillWeights                            levelupUpgradeSkills;
        int32_t                                 levelupUnupgradedSkills = 0;

        ArtifactSlots artifactSlots;

        // Defaulted, so a new member joins the comparison by itself. Its type needs an operator==
        // too, or this operator becomes deleted.
        bool operator==(const EstimatedParams&) const = default;
    };

    // May be null, which means a hero without a library record; check it before reading record
    // data.
    LibraryHeroConstPtr                                 library = nullptr;
    HeroPrimaryParams                                   primary;
    // Keyed by slot type, so each slot type holds at most one artifact.
    std::map<ArtifactSlotType, LibraryArtifactConstPtr> artifactsOn;
    // The bag as a number for each artifact. artifactsBagList below is a separate sequence that
    // can keep an order and repeats; a change to one does not reach the other.
    std::map<LibraryArtifactConstPtr, int32_t>          artifactsBag;
    std::vector<LibraryArtifactConstPtr>                artifactsBagList;
    std::vector<HeroSkill>                              secSkills;
    // A set, so adding a spell the hero already knows changes nothing.
    std::set<LibrarySpellConstPtr>                      spellbook;
    // Independent of what spellbook contains: resetToRecordStart may insert a start spell but
    // leaves this flag as it was.
    bool                                                hasSpellBook          = false;
    // A default hero has level 0; resetToRecordStart sets 1, the first level of the experience
    // table.
    int32_t                                             level                 = 0;
    int64_t                                             experience            = 0;
    int32_t                                             mana                  = 0;
    int32_t                                             movePointsRemain      = 0;
    int32_t                                             thisDayMovePoints     = 0;
    bool                                                newBornHero           = true;
    // Both counters start at 1, not 0, and are in the MetaInfo list, so they persist between
    // level-ups.
    int32_t                                             levelupsWithoutWisdom = 1;
    int32_t                                             levelupsWithoutSchool = 1;

    // Not stored: edit marks for the next estimation.
    bool recalcExpFromLevel = false;
    // The opposite direction of the mark above. Both are left out of the MetaInfo list below.
    bool recalcLevelFromExp = false;

    // Not in the MetaInfo list, so a hero read back through it needs a new estimation before these
    // values mean anything.
    EstimatedParams estimated;

    // Copies of the squad's results, written by the army estimation.
    PrimaryRngParams armyRngParams;
    // Like the other copies here, this does not follow a later change to the squad's own estimated
    // values.
    PrimaryRngParams armyRngParamsOpp;
    MoraleDetails    armyMoraleDetails;
    LuckDetails      armyLuckDetails;
    int32_t          armySpeed          = 0;
    // Copied from the squad's maxBattleSpeed, which is a separate value from its armySpeed.
    int32_t          armyMaxBattleSpeed = 0;
};

// The hero as its record starts: the class's start parameters, the record's skills, its start spell
// and level 1; the other members keep their values. A null record clears the hero's record too.
ZRCORELOGIC_EXPORT void resetToRecordStart(AdventureHero& hero, LibraryHeroConstPtr record);

}

// Lists the members that persist. A new member of AdventureHero stays out until it gets an entry
// here, which suits derived values but would lose persistent ones. The estimated part, the army
// copies and the two edit marks are absent.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::AdventureHero> {
    using T = Zarovia::Core::AdventureHero;
    // The strings are the external names of the members, so renaming one affects data written with
    // the old name, while renaming the C++ member alone does not. The two artifact maps carry
    // FieldKeyValueList because their keys are slot types or records, not plain strings.
    static constexpr std::tuple s_fields{
        Field{"primary", &T::primary},
        Field{"artifactsOn", &T::artifactsOn, FieldKeyValueList},
        Field{"artifactsBag", &T::artifactsBag, FieldKeyValueList},
        Field{"artifactsBagList", &T::artifactsBagList},
        Field{"secSkills", &T::secSkills},
        Field{"spellbook", &T::spellbook},
        Field{"hasSpellBook", &T::hasSpellBook},
        Field{"level", &T::level},
        Field{"experience", &T::experience},
        Field{"mana", &T::mana},
        Field{"movePointsRemain", &T::movePointsRemain},
        Field{"thisDayMovePoints", &T::thisDayMovePoints},
        Field{"newBornHero", &T::newBornHero},
        Field{"levelupsWithoutWisdom", &T::levelupsWithoutWisdom},
        Field{"levelupsWithoutSchool", &T::levelupsWithoutSchool},
        Field{"library", &T::library},
    };
};

// Comes after the specialization because the language requires an explicit specialization to be
// declared before any use that would instantiate it.
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureHero)
