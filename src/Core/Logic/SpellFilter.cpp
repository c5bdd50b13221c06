/*
 * Decides whether spells match a filter made of lists and flags. The test runs in a fixed order: a
 * filter without criteria rejects everything, then the accept-all cases return early, and only
 * after them does each remaining criterion get a chance to reject. Criteria of different kinds
 * must all hold, while one match is enough within a list of wanted values.
 */
#include "SpellFilter.hpp"

#include <algorithm>
#include <set>

namespace Zarovia::Core {

namespace {

template<class C, class V>
bool holds(const C& container, const V& value)
{
    return std::find(container.begin(), container.end(), value) != container.end();
}

// True when the list holds exactly the given values, in any order and without others.
template<class V>
bool holdsExactly(const std::vector<V>& list, const std::set<V>& values)
{
    // The size test rules out duplicates: 1, 2, 3, 4, 5, 5 makes the right set but has six
    // entries.
    return std::set<V>(list.begin(), list.end()) == values && list.size() == values.size();
}

}

bool SpellFilter::contains(const LibrarySpell* spell) const
{
    if (!spell)
        return false;
    const bool anyCriterion = !onlySpells.empty() || !notSpells.empty() || !levels.empty() || !schools.empty() || !tags.empty()
                              || !notTags.empty() || teachableOnly || all;
    if (!anyCriterion)
        return false;
    if (all)
        return true;
    // A full list of levels, like the full list of schools below, accepts at once, before the
    // other criteria are read.
    if (holdsExactly(levels, {1, 2, 3, 4, 5}))
        return true;
    if (holdsExactly(schools, {MagicSchool::Air, MagicSchool::Earth, MagicSchool::Fire, MagicSchool::Water}))
        return true;

    if (!onlySpells.empty() && !holds(onlySpells, spell))
        return false;
    if (holds(notSpells, spell))
        return false;
    if (!levels.empty() && !holds(levels, spell->level))
        return false;
    // A spell of school Any passes whichever schools are listed.
    if (!schools.empty() && spell->school != MagicSchool::Any && !holds(schools, spell->school))
        return false;
    // A spell without tags fails here, since none_of is true for an empty range.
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
    for (const LibrarySpell* spell : spells)
        if (contains(spell))
            result.push_back(spell);
    return result;
}

}
