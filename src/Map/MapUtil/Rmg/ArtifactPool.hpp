#pragma once

#include "ZRMapUtilExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Records/Reward.hpp"
#include "Records/SpellFilter.hpp"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia {
namespace Core {
class IGameDatabase;
class IRandomGenerator;
}
struct ZRMap;
struct ZRScoreSettings;

// One drawn artifact; onDiscard gives it back to its pool.
struct AcceptableArtifact {
    Core::LibraryArtifactConstPtr artifact  = nullptr;
    std::function<void()>         onDiscard = [] {};
    bool                          exhausted = false; // the list drawn from had no candidate
};

// The candidates of filter in list, in list order.
ZRMAPUTIL_EXPORT std::vector<Core::LibraryArtifactConstPtr> filterArtifacts(
    const Core::ArtifactFilter& filter, const std::vector<Core::LibraryArtifactConstPtr>& list);

// The sub-pools of a pool by the filters asked for so far. It points into the pool's sub-pools: a
// copied or moved pool starts it anew.
template<class Filter, class SubPool>
struct SubPoolCache {
    std::vector<std::pair<Filter, SubPool*>> entries;

    SubPoolCache() = default;
    SubPoolCache(const SubPoolCache&) { }
    SubPoolCache& operator=(const SubPoolCache&)
    {
        entries.clear();
        return *this;
    }

    // The cached sub-pool of filter, else make(filter)'s, cached.
    template<class Make>
    SubPool* find(const Filter& filter, Make&& make)
    {
        for (const auto& [known, sub] : entries)
            if (known == filter)
                return sub;
        SubPool* sub = make(filter);
        entries.emplace_back(filter, sub);
        return sub;
    }
};

// Artifacts of the map's game, drawn without repeats until every candidate of a filter was drawn.
class ZRMAPUTIL_EXPORT ArtifactPool {
public:
    struct SubPool {
        std::vector<Core::LibraryArtifactConstPtr> m_all;
        std::vector<Core::LibraryArtifactConstPtr> m_current;
        std::vector<Core::LibraryArtifactConstPtr> m_returned;

        AcceptableArtifact makeOne(std::vector<Core::LibraryArtifactConstPtr>& list, const Core::ArtifactFilter& filter,
            Core::IRandomGenerator& rng, bool checkScore, const ZRScoreSettings& settings);
        // Without a filter every artifact of list is a candidate.
        AcceptableArtifact makeOne(std::vector<Core::LibraryArtifactConstPtr>& list, const Core::ArtifactFilter* filter,
            Core::IRandomGenerator& rng, bool checkScore, const ZRScoreSettings& settings);
    };

    ArtifactPool(const ZRMap& map, const Core::IGameDatabase& database, Core::IRandomGenerator& rng);

    AcceptableArtifact make(const Core::ArtifactFilter& poolFilter, const Core::ArtifactFilter& filter, bool checkScore,
        const ZRScoreSettings& settings);
    bool               isEmpty(const Core::ArtifactFilter& filter, bool checkScore, const ZRScoreSettings& settings) const;

    // Sub-pools are found by their candidate set only; nothing is ordered by it.
    std::map<std::set<Core::LibraryArtifactConstPtr>, SubPool> m_subPools;
    Core::IRandomGenerator*                                    m_rng = nullptr;
    std::vector<Core::LibraryArtifactConstPtr>                 m_all;

private:
    // The sub-pool of a pool filter's candidates among m_all, null for none; found once per filter.
    SubPool* subPoolOf(const Core::ArtifactFilter& poolFilter);

    SubPoolCache<Core::ArtifactFilter, SubPool> m_byFilter;
};

// Teachable spells, drawn like the artifacts of ArtifactPool, without give-back.
class ZRMAPUTIL_EXPORT SpellPool {
public:
    struct SubPool {
        std::vector<Core::LibrarySpellConstPtr> m_all;
        std::vector<Core::LibrarySpellConstPtr> m_current;
    };

    SpellPool(const ZRMap& map, const Core::IGameDatabase& database, Core::IRandomGenerator& rng);
    SpellPool(const std::set<std::string>& spellIds, const Core::IGameDatabase& database, Core::IRandomGenerator& rng);

    Core::LibrarySpellConstPtr make(const Core::SpellFilter& filter, bool asAny, const ZRScoreSettings& settings);
    bool                       isEmpty(const Core::SpellFilter& filter, bool asAny, const ZRScoreSettings& settings) const;

    std::map<std::set<Core::LibrarySpellConstPtr>, SubPool> m_subPools;
    Core::IRandomGenerator*                                 m_rng = nullptr;
    std::vector<Core::LibrarySpellConstPtr>                 m_all;

private:
    // The sub-pool of a filter's candidates among m_all, null for none; found once per filter.
    SubPool* subPoolOf(const Core::SpellFilter& filter);

    SubPoolCache<Core::SpellFilter, SubPool> m_byFilter;
};

}
