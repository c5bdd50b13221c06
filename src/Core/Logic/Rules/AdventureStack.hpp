/*
 * Describes one stack of creatures as a small stored identity plus values derived from it. Unit,
 * count and r are stored, compared and reflected; the indices and estimated are working data that
 * an estimation can fill again. Callers check isValid before using the unit, since an empty stack
 * has a null one.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryUnit.hpp"
#include "Values/MagicParams.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/PrimaryParams.hpp"
#include "Values/RngChanceMultiplier.hpp"
#include "Rules/RngDetails.hpp"
#include "Records/SpellFilter.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace Zarovia::Core {

// One creature stack of an army on the adventure map. It takes part in estimation only with a unit
// and a positive count.
struct ZRCORELOGIC_EXPORT AdventureStack {
    // Derived battle values of the stack, compared member by member, unlike the stack itself.
    struct EstimatedParams {
        UnitPrimaryParams                              primary;
        PrimaryRngParams                               rngParams;
        RngChanceMultiplier                            rngMult;
        bool                                           hasMorale = false;
        MoraleDetails                                  moraleDetails;
        LuckDetails                                    luckDetails;
        MagicReduce                                    magicReduce;
        // Starts at 1/1, a certain success, so a reduction has to be applied to it explicitly.
        BonusRatio                                     magicOppSuccessChance{1, 1};
        SpellFilter                                    immunities;
        SpellFilter                                    unbreakableImmunities;
        bool                                           immunitiesBrokenBad  = false;
        bool                                           immunitiesBrokenGood = false;
        std::set<RangeAttackPenalty>                   noPenalty;
        bool                                           regenerate = false;
        std::vector<LibraryUnit::Abilities::CastOnHit> castsOnHit;
        LibraryUnit::Abilities::FixedCast              fixedCast;

        bool operator==(const EstimatedParams&) const = default;
    };

    LibraryUnitConstPtr library    = nullptr;
    int32_t             count      = 0;
    int32_t             r          = -1;
    int32_t             squadIndex = 0;
    int32_t             validIndex = 0;
    EstimatedParams     estimated;

    // Gives a null unit and count 0, so isValid is false.
    AdventureStack() = default;
    // A null unit gives an empty stack of count 0.
    AdventureStack(LibraryUnitConstPtr unit, int32_t count);

    // The count is tested as well because the constructor keeps a zero or negative count given
    // with a real unit.
    bool isValid() const { return library && count > 0; }

    // The stored identity: unit, count and r; estimated and index members do not take part.
    bool operator==(const AdventureStack& other) const
    {
        return library == other.library && count == other.count && r == other.r;
    }
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::AdventureStack> {
    using T = Zarovia::Core::AdventureStack;
    // A function template, so the tuple is built when fields is used and not along with the
    // specialization.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The same three members as in operator==; keep the two in step, or stacks that compare
        // equal could be stored differently.
        return std::tuple{Field{"n", &T::count}, Field{"id", &T::library}, Field{"r", &T::r}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureStack)
