/*
 * Defines the hero record and the hero specialization record, together with the tables that map
 * them to property trees. A hero points to its faction, specialization, start spell and start
 * units by record link, while its skills, stacks and presentation are stored by value. The
 * EnumNames tables turn text into enum values, and the MetaInfo field lists decide which keys are
 * read into which members. Start stacks also pass through a transform step, which accepts a short
 * text form. Both records are set up for reading only.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Values/HeroSkill.hpp"
#include "Records/LibraryFwd.hpp"
#include "Values/MinMax.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/ResourceAmount.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// The links are raw pointers that the hero doesn't own, so the records they point to must outlive
// it. A null link means nothing is set.
struct LibraryHero {
    // One entry of the starting army: a unit and the range its count lies in.
    struct StartStack {
        LibraryUnitConstPtr id = nullptr;
        MinMax              stackSize;

        bool operator==(const StartStack&) const = default;
    };

    struct Presentation {
        enum class Gender : int32_t
        {
            Female      = 0,
            Male        = 1,
            // The fallback is 2, not 0, so a zeroed Gender would read as Female; the member below
            // therefore needs its explicit initializer.
            Unspecified = 2,
        };

        int32_t        order = 0; // among the heroes of the same faction and class
        std::string    portrait;
        std::string    portraitSmall;
        TranslationMap name;
        TranslationMap bio;
        Gender         gender = Gender::Unspecified;

        bool operator==(const Presentation&) const = default;
    };

    // Not in the field list below, so reading the fields leaves it untouched; it has to be set
    // separately.
    std::string             id;
    std::string             untranslatedName;
    // -1 stands for no legacy number, as 0 could be a real one.
    int32_t                 legacyId  = -1;
    LibraryFactionConstPtr  factionId = nullptr;
    bool                    isWarrior = true; // false: the faction's mage class
    LibraryHeroSpecConstPtr specId    = nullptr;
    std::vector<HeroSkill>  secondarySkills;
    LibrarySpellConstPtr    startSpellId = nullptr;
    std::vector<StartStack> startStacks;
    bool                    isWaterContent     = false;
    bool                    isEnabledByDefault = true;
    Presentation            pres;
};

// type tells which of the links and amounts below matter; the others can stay null or at their
// defaults.
struct LibraryHeroSpec {
    // The numbers are fixed explicitly, so reordering the lines doesn't change a value. None is 0
    // and also the fallback of the name table.
    enum class Type : int32_t
    {
        None            = 0,
        Income          = 1,
        Unit            = 2,
        UnitNonStd      = 3,
        UnitUpgrade     = 4,
        Skill           = 5,
        Spell           = 6,
        SpecialBallista = 7,
        SpecialCannon   = 8,
        SpecialDragons  = 9,
        SpecialSpeed    = 10,
    };

    struct Presentation {
        std::string icon;

        bool operator==(const Presentation&) const = default;
    };

    std::string                   id;
    std::string                   untranslatedName;
    int32_t                       legacyId = -1; // never read
    Type                          type     = Type::None;
    ResourceAmount                dayIncome;
    // A separate link exists for each kind of target, since the pointer types differ and can't
    // share one member.
    LibraryUnitConstPtr           unitId  = nullptr;
    LibrarySecondarySkillConstPtr skillId = nullptr;
    LibrarySpellConstPtr          spellId = nullptr;
    Presentation                  pres;
};

}

namespace Kestrum::Reflection {

template<>
struct EnumNames<Zarovia::Core::LibraryHero::Presentation::Gender> {
    using E                       = Zarovia::Core::LibraryHero::Presentation::Gender;
    // Only "f" and "m" are names. Unspecified is passed as the fallback and has no text of its
    // own.
    static constexpr auto s_table = makeEnumTable<E>(E::Unspecified, {{"f", E::Female}, {"m", E::Male}});
};

template<>
struct EnumNames<Zarovia::Core::LibraryHeroSpec::Type> {
    using E                       = Zarovia::Core::LibraryHeroSpec::Type;
    // Each pair carries its own value, so the order here needn't follow the enum: "unitUpgrade"
    // comes before "unitNonStd" but still maps to 4, and "unitNonStd" to 3. None has no name.
    static constexpr auto s_table = makeEnumTable<E>(E::None,
        {
            {"income", E::Income},
            {"unit", E::Unit},
            {"unitUpgrade", E::UnitUpgrade},
            {"unitNonStd", E::UnitNonStd},
            {"spell", E::Spell},
            {"skill", E::Skill},
            {"specialBallista", E::SpecialBallista},
            {"specialCannon", E::SpecialCannon},
            {"specialDragons", E::SpecialDragons},
            {"specialSpeed", E::SpecialSpeed},
        });
};

// Map form {"id", "stackSize"} or the compact text "unit.id" or "unit.id=min-max" with both above 0.
template<>
struct MetaInfo<Zarovia::Core::LibraryHero::StartStack> {
    using T = Zarovia::Core::LibraryHero::StartStack;
    // The inner alias makes T depend on Self, which delays the check of the member pointers until
    // the list is used.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // These keys are those of the map form; compact text has to be brought into that shape
        // first.
        return std::tuple{Field{"id", &T::id}, Field{"stackSize", &T::stackSize}};
    }
    // Defined in the reflection source file, where it hands over to compactStartStack, so this
    // header needn't include the compact form code.
    ZRCORELOGIC_EXPORT static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
};

template<>
struct MetaInfo<Zarovia::Core::LibraryHero::Presentation> {
    using T = Zarovia::Core::LibraryHero::Presentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The list order differs from the member order, which is harmless because each key is
        // bound to its own member pointer.
        return std::tuple{
            Field{"portrait", &T::portrait},
            Field{"portraitSmall", &T::portraitSmall},
            Field{"order", &T::order},
            Field{"gender", &T::gender},
            Field{"name", &T::name},
            Field{"bio", &T::bio},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryHero> {
    using T = Zarovia::Core::LibraryHero;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // factionId, specId and startSpellId are text keys in the tree but pointers in the record,
        // so reading them takes a lookup of the linked record. id is left out.
        return std::tuple{
            Field{"untranslatedName", &T::untranslatedName},
            Field{"legacyId", &T::legacyId},
            Field{"factionId", &T::factionId},
            Field{"isWarrior", &T::isWarrior},
            Field{"specId", &T::specId},
            Field{"secondarySkills", &T::secondarySkills},
            Field{"startSpellId", &T::startSpellId},
            Field{"startStacks", &T::startStacks},
            Field{"isWaterContent", &T::isWaterContent},
            Field{"isEnabledByDefault", &T::isEnabledByDefault},
            Field{"pres", &T::pres},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryHeroSpec::Presentation> {
    using T = Zarovia::Core::LibraryHeroSpec::Presentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"icon", &T::icon}};
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryHeroSpec> {
    using T = Zarovia::Core::LibraryHeroSpec;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Neither id nor legacyId is listed, so the latter keeps -1.
        return std::tuple{
            Field{"type", &T::type},
            Field{"untranslatedName", &T::untranslatedName},
            Field{"dayIncome", &T::dayIncome},
            Field{"unitId", &T::unitId},
            Field{"skillId", &T::skillId},
            Field{"spellId", &T::spellId},
            Field{"pres", &T::pres},
        };
    }
};

}

// Only the read side is declared. Writing a link needs the id of the target, and thus the complete
// type of records that are merely forward declared here.
KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryHero)
KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryHeroSpec)
