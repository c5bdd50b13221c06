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

    // Points into m_subPools: a copied or moved pool starts it anew.
    struct FilterCache {
        std::vector<std::pair<Core::ArtifactFilter, SubPool*>> entries;

        FilterCache() = default;
        FilterCache(const FilterCache&) { }
        FilterCache& operator=(const FilterCache&)
        {
            entries.clear();
            return *this;
        }
    };
    FilterCache m_byFilter;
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
};

}
