/*
 * Decides which spells a filter selects and widens one filter by another. Criteria combine with a
 * logical and: a spell must pass every list that has entries, while an empty list restricts
 * nothing. Two states are settled before that: a filter without criteria selects no spell, and one
 * that isAll() recognises selects every non-null spell. filterPossible() and merge() both rely on
 * contains(), so a change to its checks changes them too.
 */
#include "Records/SpellFilter.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include <algorithm>
#include <initializer_list>

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::SpellFilter)

namespace Zarovia::Core {

namespace {

template<class C, class V>
bool holds(const C& container, const V& value)
{
    return std::find(container.begin(), container.end(), value) != container.end();
}

// True when the list holds exactly the given values, in any order and without others.
// values are distinct: a list of their count that holds each of them holds nothing else.
template<class V>
bool holdsExactly(const std::vector<V>& list, std::initializer_list<V> values)
{
    // The size test also rejects repeats: {1, 2, 3, 4, 5, 5} does not match the five levels, and
    // {1, 2, 3, 4, 4} fails because 5 is missing.
    return list.size() == values.size()
        && std::all_of(values.begin(), values.end(), [&list](const V& value) { return holds(list, value); });
}

template<class V>
void appendMissing(std::vector<V>& to, const std::vector<V>& from)
{
    for (const V& value : from)
        if (!holds(to, value))
            to.push_back(value);
}

}

bool SpellFilter::isDefault() const
{
    return onlySpells.empty() && notSpells.empty() && levels.empty() && schools.empty() && tags.empty() && notTags.empty()
        && !teachableOnly && !all;
}

bool SpellFilter::isAll() const
{
    if (isDefault())
        return false;
    if (all)
        return true;
    if (holdsExactly(levels, {1, 2, 3, 4, 5}))
        return true;
    return holdsExactly(schools, {MagicSchool::Air, MagicSchool::Earth, MagicSchool::Fire, MagicSchool::Water});
}

bool SpellFilter::contains(const LibrarySpell* spell) const
{
    if (!spell || isDefault())
        return false;
    if (isAll())
        return true;

    if (!onlySpells.empty() && !holds(onlySpells, spell))
        return false;
    if (holds(notSpells, spell))
        return false;
    if (!levels.empty() && !holds(levels, spell->level))
        return false;
    // A spell of school Any passes whatever schools are listed.
    if (!schools.empty() && spell->school != MagicSchool::Any && !holds(schools, spell->school))
        return false;
    // One shared tag is enough; a spell without tags fails here, since none_of is true for an
    // empty range.
    if (!tags.empty() && std::none_of(spell->tags.begin(), spell->tags.end(), [this](SpellTag tag) { return holds(tags, tag); }))
        return false;
    if (std::any_of(spell->tags.begin(), spell->tags.end(), [this](SpellTag tag) { return holds(notTags, tag); }))
        return false;
    if (teachableOnly && !spell->isTeachable)
        return false;
    return true;
}

std::vector<const LibrarySpell*> SpellFilter::filterPossible(const std::vector<const LibrarySpell*>& spells) const
{
    // contains() selects nothing for a filter without criteria.
    std::vector<const LibrarySpell*> result;
    if (isDefault())
        return result;
    // Tests isAll() once for the whole list, but still drops null entries as contains() does.
    if (isAll()) {
        for (const LibrarySpell* spell : spells)
            if (spell)
                result.push_back(spell);
        return result;
    }
    for (const LibrarySpell* spell : spells)
        if (contains(spell))
            result.push_back(spell);
    return result;
}

void SpellFilter::merge(const SpellFilter& other)
{
    if (other.isDefault())
        return;
    if (other.all)
        all = true;
    appendMissing(onlySpells, other.onlySpells);
    // Lifts the exclusions that other selects: a spell in notSpells here and in other's onlySpells
    // is no longer excluded.
    std::erase_if(notSpells, [&other](const LibrarySpell* spell) { return other.contains(spell); });
    appendMissing(levels, other.levels);
    // The defaulted operator== compares lists in order, so sorting keeps the merge order of levels
    // from mattering.
    std::sort(levels.begin(), levels.end());
    appendMissing(schools, other.schools);
    std::sort(schools.begin(), schools.end());
    appendMissing(tags, other.tags);
    appendMissing(notTags, other.notTags);

    // Spells that the rest of the filter already selects need no explicit entry.
    std::vector<const LibrarySpell*> explicitSpells = std::move(onlySpells);
    onlySpells.clear();
    // No other criterion is left, so the explicit list goes back unchanged.
    if (isDefault()) {
        onlySpells = std::move(explicitSpells);
        return;
    }
    for (const LibrarySpell* spell : explicitSpells)
        if (!contains(spell))
            onlySpells.push_back(spell);
}

}
