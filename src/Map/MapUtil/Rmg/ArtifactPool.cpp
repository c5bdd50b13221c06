/*
 * Hands out random artifacts and spells without repeating one until the candidates of a filter run
 * out. The constructors collect the permitted records, and subPoolOf maps a filter to a sub-pool
 * that remembers what is still to be drawn. make draws from that sub-pool, drops candidates whose
 * score does not fit, and refills it when needed. A discarded artifact goes back through its
 * onDiscard callback and is preferred by later draws, while spells have no such way back. isEmpty
 * answers from the full candidate list and changes no state.
 */
#include "Rmg/ArtifactPool.hpp"

#include "Database/IGameDatabase.hpp"
#include "IRandomGenerator.hpp"
#include "Model/ZRMap.hpp"
#include "Model/ZRRngTemplate.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibrarySpell.hpp"
#include "Rmg/ObjectFactory.hpp"
#include "Rmg/RewardScore.hpp"

#include <algorithm>

namespace Zarovia {

namespace {

template<class T>
bool listed(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// An empty list on either side gives false, so a caller for whom an empty list means no
// restriction has to test for that first.
template<class T>
bool sharesAny(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::any_of(a.begin(), a.end(), [&b](const T& value) { return listed(b, value); });
}

// settings.isValidScore of the score of one value under attr.
bool isValidSingle(const ZRScoreSettings& settings, Core::ScoreAttr attr, int64_t value)
{
    // A value of zero is refused whatever the settings would allow.
    return value != 0 && ObjectGenerator::fitsAttribute(settings, attr, value);
}

// Without checkScore an artifact passes even with a value of zero. Spells have no such switch and
// are always checked.
bool artifactAcceptable(Core::LibraryArtifactConstPtr artifact, bool checkScore, const ZRScoreSettings& settings)
{
    return !checkScore || isValidSingle(settings, artScoreAttr(artifact), artifact->value);
}

bool spellAcceptable(Core::LibrarySpellConstPtr spell, bool asAny, const ZRScoreSettings& settings)
{
    return isValidSingle(settings, spellScoreAttr(spell, asAny), spell->value);
}

// Removes one occurrence at most. A list of returned artifacts can hold the same one twice, if it
// was drawn again after a refill and both draws were discarded.
template<class T>
void eraseFirst(std::vector<T>& list, const T& value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

}

std::vector<Core::LibraryArtifactConstPtr> filterArtifacts(
    const Core::ArtifactFilter& filter, const std::vector<Core::LibraryArtifactConstPtr>& list)
{
    // A filter that names no criterion at all selects nothing. Selecting everything has to be
    // asked for with filter.all.
    if (!filter.all && filter.only.empty() && filter.notArtifacts.empty() && filter.classes.empty() && filter.tags.empty()
        && filter.notTags.empty())
        return {};
    std::vector<Core::ArtifactClass> classes = filter.classes;
    std::sort(classes.begin(), classes.end());
    const std::vector<Core::ArtifactClass> allClasses{
        Core::ArtifactClass::Treasure, Core::ArtifactClass::Minor, Core::ArtifactClass::Major, Core::ArtifactClass::Relic};
    if (filter.all || classes == allClasses)
        return list;
    std::vector<Core::LibraryArtifactConstPtr> result;
    for (Core::LibraryArtifactConstPtr artifact : list) {
        // The criteria are combined, and an artifact must pass each of them. An empty list does
        // not restrict, and of the wanted tags a single shared one is enough.
        if (!filter.only.empty() && !listed(filter.only, artifact))
            continue;
        if (listed(filter.notArtifacts, artifact))
            continue;
        if (!filter.classes.empty() && !listed(filter.classes, artifact->artifactClass))
            continue;
        if (!filter.tags.empty() && !sharesAny(filter.tags, artifact->tags))
            continue;
        if (sharesAny(filter.notTags, artifact->tags))
            continue;
        result.push_back(artifact);
    }
    return result;
}

AcceptableArtifact ArtifactPool::SubPool::makeOne(std::vector<Core::LibraryArtifactConstPtr>& list,
    const Core::ArtifactFilter& filter, Core::IRandomGenerator& rng, bool checkScore, const ZRScoreSettings& settings)
{
    return makeOne(list, &filter, rng, checkScore, settings);
}

// There are three outcomes: an artifact, an empty result with exhausted set if no candidate was in
// the list, and an empty result without it if the drawn one failed the score check. make relies on
// the difference to choose between refilling and drawing again.
AcceptableArtifact ArtifactPool::SubPool::makeOne(std::vector<Core::LibraryArtifactConstPtr>& list,
    const Core::ArtifactFilter* filter, Core::IRandomGenerator& rng, bool checkScore, const ZRScoreSettings& settings)
{
    std::vector<Core::LibraryArtifactConstPtr>        filtered;
    const std::vector<Core::LibraryArtifactConstPtr>* choicesOf = &list;
    if (filter) {
        filtered  = filterArtifacts(*filter, list);
        choicesOf = &filtered;
    }
    const std::vector<Core::LibraryArtifactConstPtr>& choices = *choicesOf;
    if (choices.empty())
        return AcceptableArtifact{nullptr, [] {}, true};
    // The bound passed to gen is the last index. The empty case has to be handled before this,
    // because size() - 1 would wrap around to a huge number.
    const Core::LibraryArtifactConstPtr choice = choices[size_t(rng.gen(choices.size() - 1))];
    // Removed from the real list, not from the filtered copy, and before the score check. A
    // rejected artifact therefore does not come up again until the next refill, which is what lets
    // the loop in make come to an end.
    eraseFirst(list, choice);
    if (!artifactAcceptable(choice, checkScore, settings))
        return {};
    // The callback keeps a pointer to this sub-pool, so the pool it was drawn from must still
    // exist when onDiscard is called.
    return AcceptableArtifact{choice, [this, choice] { m_returned.push_back(choice); }, false};
}

ArtifactPool::ArtifactPool(const ZRMap& map, const Core::IGameDatabase& database, Core::IRandomGenerator& rng)
    : m_rng(&rng)
{
    for (Core::LibraryArtifactConstPtr artifact : database.artifacts()->records())
        if (!ObjectGenerator::isDisabledContent(map.m_disabledArtifacts, artifact, map.m_isWaterMap))
            m_all.push_back(artifact);
}

// A filter without candidates is cached as null, so it is not evaluated again. Cached entries are
// not renewed when m_all changes.
ArtifactPool::SubPool* ArtifactPool::subPoolOf(const Core::ArtifactFilter& poolFilter)
{
    return m_byFilter.find(poolFilter, [this](const Core::ArtifactFilter& filter) -> SubPool* {
        std::vector<Core::LibraryArtifactConstPtr> candidates = filterArtifacts(filter, m_all);
        if (candidates.empty())
            return nullptr;
        // Different filters with the same candidates share one sub-pool, so a draw through one
        // also counts for the other. Assigning m_all again leaves the progress in m_current and
        // m_returned alone. Later insertions into the std::map do not move its elements, which
        // keeps the cached pointers valid.
        SubPool& sub = m_subPools[std::set<Core::LibraryArtifactConstPtr>(candidates.begin(), candidates.end())];
        sub.m_all    = std::move(candidates);
        return &sub;
    });
}

AcceptableArtifact ArtifactPool::make(
    const Core::ArtifactFilter& poolFilter, const Core::ArtifactFilter& filter, bool checkScore, const ZRScoreSettings& settings)
{
    SubPool* const found = subPoolOf(poolFilter);
    if (!found)
        return {};
    SubPool& sub = *found;
    // The lists of the sub-pool hold candidates of the pool filter only: that filter leaves them whole.
    const Core::ArtifactFilter* const drawFilter = filter == poolFilter ? nullptr : &filter;

    // Allows one refill per call, and filling an empty list at the start already counts as that
    // one.
    bool refilled = false;
    if (sub.m_current.empty()) {
        sub.m_current = sub.m_all;
        refilled      = true;
    }
    // Returned artifacts get the first try. If that yields nothing, the same pass goes on to the
    // current list.
    auto pass = [&] {
        if (!sub.m_returned.empty()) {
            AcceptableArtifact fromReturned = sub.makeOne(sub.m_returned, drawFilter, *m_rng, checkScore, settings);
            if (fromReturned.artifact)
                return fromReturned;
        }
        return sub.makeOne(sub.m_current, drawFilter, *m_rng, checkScore, settings);
    };
    AcceptableArtifact result = pass();
    while (!result.artifact) {
        // Each failed pass either takes a candidate out of m_current or reports that none matches.
        // With two fresh candidates that both fail the score check, two passes empty the list, and
        // the call gives up because the refill is already used.
        if (sub.m_current.empty() || result.exhausted) {
            if (refilled)
                return {};
            sub.m_current = sub.m_all;
            refilled      = true;
        }
        result = pass();
    }
    result.exhausted = false;
    return result;
}

// Looks at m_all and not at what is left in a sub-pool, so artifacts already drawn still count as
// available.
bool ArtifactPool::isEmpty(const Core::ArtifactFilter& filter, bool checkScore, const ZRScoreSettings& settings) const
{
    for (Core::LibraryArtifactConstPtr artifact : filterArtifacts(filter, m_all))
        if (artifactAcceptable(artifact, checkScore, settings))
            return false;
    return true;
}

SpellPool::SpellPool(const ZRMap& map, const Core::IGameDatabase& database, Core::IRandomGenerator& rng)
    : m_rng(&rng)
{
    for (Core::LibrarySpellConstPtr spell : database.spells()->records())
        if (spell->isTeachable && !ObjectGenerator::isDisabledContent(map.m_disabledSpells, spell, map.m_isWaterMap))
            m_all.push_back(spell);
}

// Takes the given ids in place of a map's rules: disabled spells and water are not considered, and
// ids unknown to the database are ignored.
SpellPool::SpellPool(const std::set<std::string>& spellIds, const Core::IGameDatabase& database, Core::IRandomGenerator& rng)
    : m_rng(&rng)
{
    for (Core::LibrarySpellConstPtr spell : database.spells()->records())
        if (spell->isTeachable && spellIds.contains(spell->id))
            m_all.push_back(spell);
}

// Works like its artifact counterpart: equal candidate sets share one sub-pool, and a filter
// without candidates is remembered as null.
SpellPool::SubPool* SpellPool::subPoolOf(const Core::SpellFilter& filter)
{
    return m_byFilter.find(filter, [this](const Core::SpellFilter& key) -> SubPool* {
        std::vector<Core::LibrarySpellConstPtr> candidates = key.filterPossible(m_all);
        if (candidates.empty())
            return nullptr;
        SubPool& sub = m_subPools[std::set<Core::LibrarySpellConstPtr>(candidates.begin(), candidates.end())];
        sub.m_all    = std::move(candidates);
        return &sub;
    });
}

Core::LibrarySpellConstPtr SpellPool::make(const Core::SpellFilter& filter, bool asAny, const ZRScoreSettings& settings)
{
    SubPool* const found = subPoolOf(filter);
    if (!found)
        return nullptr;
    SubPool& sub = *found;
    // This first fill does not count as the refill. If none of three spells fits the score, a call
    // on a fresh sub-pool draws six times, three before and three after the refill, and then
    // returns null.
    if (sub.m_current.empty())
        sub.m_current = sub.m_all;
    bool refilled = false;
    while (true) {
        if (sub.m_current.empty()) {
            if (refilled)
                return nullptr;
            sub.m_current = sub.m_all;
            refilled      = true;
        }
        const size_t                     index = size_t(m_rng->gen(sub.m_current.size() - 1));
        const Core::LibrarySpellConstPtr spell = sub.m_current[index];
        // Removed before the check, so a spell that fails is used up as well and the loop is sure
        // to empty the list.
        sub.m_current.erase(sub.m_current.begin() + ptrdiff_t(index));
        if (spellAcceptable(spell, asAny, settings))
            return spell;
    }
}

bool SpellPool::isEmpty(const Core::SpellFilter& filter, bool asAny, const ZRScoreSettings& settings) const
{
    for (Core::LibrarySpellConstPtr spell : filter.filterPossible(m_all))
        if (spellAcceptable(spell, asAny, settings))
            return false;
    return true;
}

}
