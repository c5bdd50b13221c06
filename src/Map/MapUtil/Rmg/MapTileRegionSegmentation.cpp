/*
 * Splits a tile region into parts by k-means, by a grid or by flood fill, and traces its outline.
 * The k-means path groups the tiles into square blocks once, then alternates between giving each
 * tile to its cheapest cluster and moving each centroid to the mean of its tiles, until nothing
 * changes or the iterations run out. Blocks and their quarters discard clusters that cannot win
 * there, which saves cost computations without changing the outcome. The splits by count and by
 * maximum area only choose seeds and a cluster count, then use the same path.
 */
#include "Rmg/MapTileRegionSegmentation.hpp"

#include "Rmg/MapTile.hpp"
#include "Rmg/MergedRegion.hpp"

#include "Profiler.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>
#include <unordered_set>

namespace Zarovia {

namespace {

// Promille distances of whole-tile offsets, looked up by the squared tile distance.
class PromilleTable {
public:
    // The root only moves forward as s grows, so filling the table takes one sweep instead of a
    // root search for each entry. Entry 2 is the root of 2000000, which is 1414, the length of a
    // diagonal step in thousandths.
    explicit PromilleTable(int64_t maxSquare)
    {
        const int64_t size = std::min(std::max<int64_t>(maxSquare, 0), s_maxEntries - 1) + 1;
        m_values.resize(size_t(size));
        uint64_t root = 0;
        for (int64_t s = 0; s < size; ++s) {
            const uint64_t n = uint64_t(s) * 1000000u;
            while ((root + 1) * (root + 1) <= n)
                ++root;
            m_values[size_t(s)] = int32_t(root);
        }
    }

    // The same as posDistance(a, b, 1000) of two positions dx and dy apart.
    int64_t operator()(int64_t dx, int64_t dy) const
    {
        // Squares beyond the table are computed directly with the same rounding, so the size of
        // the table affects speed but not results.
        const int64_t s = dx * dx + dy * dy;
        return s < int64_t(m_values.size()) ? m_values[size_t(s)] : intSqrt(s * 1000000);
    }

private:
    // The last possible entry is the root of 1048575 * 1000000, just under 1024000, so the values
    // fit into int32_t.
    static constexpr int64_t s_maxEntries = int64_t(1) << 20;
    std::vector<int32_t>     m_values;
};

// One part under construction. The sums and the count start from the weighted attractor rather
// than from zero, so m_count is not the number of tiles. m_item points into the caller's settings,
// which must outlive the cluster.
struct Cluster {
    const KMeansSegmentationSettings::Item* m_item = nullptr;
    ZRPos                                   m_attractor;
    ZRPos                                   m_centroid;
    int64_t                                 m_halfRadius = 0;
    int64_t                                 m_sumX       = 0;
    int64_t                                 m_sumY       = 0;
    int64_t                                 m_count      = 0;
    FlatSetSortedList<MapTile*>             m_tiles;

    // Each thousandth up to the half radius costs the near weight, each one beyond it the far
    // weight. With half radius 2000 and weights 1 and 3, distance 5000 costs 2000 * 1 + 3000 * 3 =
    // 11000.
    int64_t cost(int64_t d) const
    {
        return std::min(d, m_halfRadius) * m_item->m_nearWeight + std::max<int64_t>(d - m_halfRadius, 0) * m_item->m_farWeight;
    }
};

// Side of the square blocks of tiles that share one list of candidate clusters; a block
// with more than one candidate is split into quarters down to the leaf side.
constexpr int32_t s_block = 16;
// Halving must lead from the block side to this one, because leaves are numbered by quadrant: 16
// becomes 8 and then 4, giving 16 leaves to a block.
constexpr int32_t s_leaf  = 4;

}

// A square of tiles of one level, with the bounds of the tiles it holds: m_order[m_begin,
// m_end) are their region indices. Children are m_children[m_firstChild, + m_childCount).
struct KMeansRegion::Node {
    int32_t  m_z    = 0;
    int32_t  m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    uint32_t m_begin = 0, m_end = 0;
    uint32_t m_firstChild = 0, m_childCount = 0;
};

// The tile positions of the region and its tiles grouped into blocks by level and square.
struct KMeansRegion::Layout {
    std::vector<int32_t>  m_x, m_y;
    int32_t               m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0, m_minZ = 0;
    std::vector<uint32_t> m_order;
    // m_blocks holds the roots, in the order their first tile appears in the region. m_children
    // holds the smaller squares of all blocks, with siblings next to each other.
    std::vector<Node>     m_blocks, m_children;

    // A block's tiles are ordered by leaf square in quadrant order (within a leaf in region
    // order), so that every node's tiles are one range.
    explicit Layout(const MapTileRegion& region)
    {
        const size_t n = region.size();
        m_x.reserve(n);
        m_y.reserve(n);
        // Reading the first tile requires a non-empty region; KMeansRegion makes no layout for an
        // empty one.
        int32_t              minX = region[0]->m_pos.m_x, minY = region[0]->m_pos.m_y, minZ = region[0]->m_pos.m_z;
        int32_t              maxX = minX, maxY = minY, maxZ = minZ;
        std::vector<int32_t> z;
        z.reserve(n);
        for (const MapTile* tile : region) {
            const ZRPos& pos = tile->m_pos;
            m_x.push_back(pos.m_x);
            m_y.push_back(pos.m_y);
            z.push_back(pos.m_z);
            minX = std::min(minX, pos.m_x);
            minY = std::min(minY, pos.m_y);
            minZ = std::min(minZ, pos.m_z);
            maxX = std::max(maxX, pos.m_x);
            maxY = std::max(maxY, pos.m_y);
            maxZ = std::max(maxZ, pos.m_z);
        }
        m_minX = minX;
        m_maxX = maxX;
        m_minY = minY;
        m_maxY = maxY;
        m_minZ = minZ;

        constexpr int32_t     leaves   = s_block / s_leaf; // leaf squares along a block side
        constexpr size_t      perBlock = size_t(leaves * leaves);
        // Blocks are counted from the region's least x and y, not from the map origin, which keeps
        // the lookup table as small as the region's bounds allow.
        const size_t          columns  = size_t(maxX - minX) / s_block + 1;
        const size_t          rows     = size_t(maxY - minY) / s_block + 1;
        const size_t          levels   = size_t(maxZ - minZ) + 1;
        std::vector<uint32_t> blockOf(columns * rows * levels, UINT32_MAX);
        std::vector<uint32_t> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t lx = uint32_t(m_x[i] - minX), ly = uint32_t(m_y[i] - minY);
            const size_t   cell = (size_t(z[i] - minZ) * rows + ly / s_block) * columns + lx / s_block;
            // A block is created when its first tile turns up, so m_blocks contains no empty block
            // and buildNode can read a first tile from each.
            if (blockOf[cell] == UINT32_MAX) {
                blockOf[cell]               = uint32_t(m_blocks.size());
                m_blocks.emplace_back().m_z = z[i];
            }
            // For an offset of 21 from the least x, the block column is 1 and leafX is 21 % 16 / 4
            // = 1.
            const uint32_t leafX = lx % s_block / s_leaf, leafY = ly % s_block / s_leaf;
            uint32_t       code = 0;
            // Interleaves the bits, x in the even places and y in the odd ones, so each quarter of
            // a block covers a run of consecutive codes. leafX 3 and leafY 1 give 1 + 2 + 4 = 7,
            // which lies in the second quarter, codes 4 to 7.
            for (uint32_t bit = 0; (int32_t(1) << bit) < leaves; ++bit)
                code |= ((leafX >> bit & 1u) << (2 * bit)) | ((leafY >> bit & 1u) << (2 * bit + 1));
            keys[i] = blockOf[cell] * uint32_t(perBlock) + code;
        }
        // A counting sort. Counts are stored one place higher, so after the running sum start[key]
        // is the first slot of that key and start[key + 1] the end of its range.
        std::vector<uint32_t> start(m_blocks.size() * perBlock + 1, 0);
        for (uint32_t key : keys)
            ++start[key + 1];
        for (size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        m_order.resize(n);
        {
            // The write positions advance in a copy because buildNode still needs the original
            // range starts. Going through the tiles in region order keeps that order within a
            // leaf.
            std::vector<uint32_t> next(start.begin(), start.end() - 1);
            for (size_t i = 0; i < n; ++i)
                m_order[next[keys[i]]++] = uint32_t(i);
        }
        for (size_t b = 0; b < m_blocks.size(); ++b)
            buildNode(m_blocks[b], start.data() + b * perBlock, perBlock);
    }

    // Sets the node's range and bounds and, when it spans more than one leaf, makes its
    // non-empty quarters. starts[0, count] are the range starts of its leaves.
    void buildNode(Node& node, const uint32_t* starts, size_t count)
    {
        node.m_begin = starts[0];
        node.m_end   = starts[count];
        // The range must not be empty here. Blocks exist only with a tile, and quarters are
        // created below only when their starts differ.
        node.m_minX = node.m_maxX = m_x[m_order[node.m_begin]];
        node.m_minY = node.m_maxY = m_y[m_order[node.m_begin]];
        for (uint32_t j = node.m_begin; j < node.m_end; ++j) {
            node.m_minX = std::min(node.m_minX, m_x[m_order[j]]);
            node.m_maxX = std::max(node.m_maxX, m_x[m_order[j]]);
            node.m_minY = std::min(node.m_minY, m_y[m_order[j]]);
            node.m_maxY = std::max(node.m_maxY, m_y[m_order[j]]);
        }
        if (count == 1 || node.m_end - node.m_begin <= 1)
            return;
        // Each quarter covers a quarter of the leaf codes: 16 leaves split into four runs of 4,
        // and those into single leaves.
        const size_t quarter = count / 4;
        node.m_firstChild    = uint32_t(m_children.size());
        // All children are appended before any of them is built. Building one appends its own
        // children, which would otherwise land between the siblings and break the range given by
        // m_firstChild and m_childCount.
        for (size_t q = 0; q < 4; ++q) {
            if (starts[q * quarter] != starts[(q + 1) * quarter]) {
                m_children.emplace_back().m_z = node.m_z;
                ++node.m_childCount;
            }
        }
        uint32_t child = node.m_firstChild;
        for (size_t q = 0; q < 4; ++q) {
            if (starts[q * quarter] == starts[(q + 1) * quarter])
                continue;
            // Works on a copy, because the recursive call may grow m_children and move its
            // elements, which would leave a reference into it dangling.
            Node built = m_children[child];
            buildNode(built, starts + q * quarter, quarter);
            m_children[child++] = built;
        }
    }
};

namespace {

// The state of one k-means run. It keeps references to the region and the layout and pointers into
// the settings, so all three must outlive it. Call iterate until it returns true or has been told
// that it is the last round, then takeResult once, as that moves the tiles out.
class KMeans {
    using Node = KMeansRegion::Node;

public:
    // Assignments start at -1, which no cluster has as its number, so the first iteration always
    // counts as changed.
    KMeans(const MapTileRegion& region, const KMeansRegion::Layout& layout, const KMeansSegmentationSettings& settings)
        : m_region(region)
        , m_container(region[0]->m_container)
        , m_layout(layout)
        , m_assignment(region.size(), -1)
        , m_promille(maxSquare(layout, settings))
    {
        const size_t k = settings.m_items.size();
        m_clusters.reserve(k);
        for (const auto& item : settings.m_items) {
            Cluster cluster;
            cluster.m_item       = &item;
            cluster.m_attractor  = item.m_attractorTile ? item.m_attractorTile->m_pos : ZRPos();
            // Every item needs an initial centroid tile, while the attractor tile may be null.
            cluster.m_centroid   = item.m_initialCentroid->m_pos;
            // An area hint of 314 tiles gives a radius of 10000 thousandths and a half radius of
            // 5000.
            cluster.m_halfRadius = MapTileRegionSegmentation::getRadiusPromille(static_cast<int64_t>(item.m_areaHint)) / 2;
            cluster.m_tiles.reserve(region.size() / k);
            m_clusters.push_back(std::move(cluster));
        }
    }

    // Returns whether the assignment stayed unchanged.
    bool iterate(bool isLast)
    {
        // Must come before the pools are made, since moving a centroid to another tile can also
        // change its level.
        checkCentroids();

        bool converged = true;
        {
            Kestrum::ProfilerScope scope("getNearestClusterId", true);
            makePools();
            // assignBlock stands on the left of && so that it runs for every block, even after an
            // earlier block has reported a change.
            for (const Node& block : m_layout.m_blocks)
                converged = assignBlock(block) && converged;
        }

        for (Cluster& cluster : m_clusters) {
            // The attractor counts as if it were weight extra tiles at its position. With weight 2
            // at x 10 and two tiles at x 0 and 2, the new centroid is at (20 + 0 + 2) / 4 = 5.
            const int64_t weight = cluster.m_item->m_attractorWeight;
            cluster.m_sumX       = weight * cluster.m_attractor.m_x;
            cluster.m_sumY       = weight * cluster.m_attractor.m_y;
            cluster.m_count      = weight;
            cluster.m_tiles.clear();
        }

        // The tile lists are filled only in the round whose assignment is the result; earlier
        // rounds need just the sums.
        const bool                  final = converged || isLast;
        const std::vector<int32_t>& xs    = m_layout.m_x;
        const std::vector<int32_t>& ys    = m_layout.m_y;
        for (size_t i = 0; i < m_region.size(); ++i) {
            // The index is valid because every tile lies in some block and candidate lists are not
            // empty, so no -1 is left after the assignment.
            Cluster& cluster = m_clusters[static_cast<size_t>(m_assignment[i])];
            cluster.m_sumX += xs[i];
            cluster.m_sumY += ys[i];
            cluster.m_count += 1;
            // Tiles arrive in region order, so appending keeps each sorted list sorted without a
            // search.
            if (final)
                cluster.m_tiles.push_back(m_region[i]);
        }

        for (Cluster& cluster : m_clusters) {
            // Reached, for instance, when a cluster with attractor weight 0 has won no tile; the
            // division below could not be done.
            if (cluster.m_count == 0)
                throw std::runtime_error("no points");
            // The mean drops its fraction, so a centroid is a whole tile position. Its level stays
            // as it was, whichever levels the tiles came from.
            cluster.m_centroid.m_x = static_cast<int32_t>(cluster.m_sumX / cluster.m_count);
            cluster.m_centroid.m_y = static_cast<int32_t>(cluster.m_sumY / cluster.m_count);
        }
        return converged;
    }

    // Regions come back in the order of the settings' items. Without a final round before it they
    // are empty.
    std::vector<MapTileRegion> takeResult()
    {
        std::vector<MapTileRegion> result;
        result.reserve(m_clusters.size());
        for (Cluster& cluster : m_clusters)
            result.emplace_back(std::move(cluster.m_tiles));
        return result;
    }

private:
    // The clusters a tile of each level can join: those of its level, or all when none is.
    void makePools()
    {
        size_t levels = 0;
        for (const Node& block : m_layout.m_blocks)
            levels = std::max(levels, size_t(block.m_z - m_layout.m_minZ) + 1);
        m_pools.assign(levels, {});
        m_growing.assign(levels, true);
        for (size_t z = 0; z < levels; ++z) {
            std::vector<int>& pool = m_pools[z];
            for (size_t c = 0; c < m_clusters.size(); ++c)
                if (m_clusters[c].m_centroid.m_z == int32_t(z) + m_layout.m_minZ)
                    pool.push_back(int(c));
            if (pool.empty())
                for (size_t c = 0; c < m_clusters.size(); ++c)
                    pool.push_back(int(c));
            for (int c : pool) {
                const auto* item = m_clusters[size_t(c)].m_item;
                m_growing[z]     = m_growing[z] && item->m_nearWeight >= 0 && item->m_farWeight >= 0;
            }
        }
    }

    // Of the given clusters, in their order, those that can win or tie on a tile of the node.
    // Only clusters whose least cost over the node's bounds is not above the smallest greatest
    // cost of a cluster over them can, as the cost grows with the distance.
    void filterCandidates(const Node& node, const std::vector<int>& from, std::vector<int>& to)
    {
        to.clear();
        m_lower.clear();
        int64_t leastUpper = std::numeric_limits<int64_t>::max();
        for (int c : from) {
            const Cluster& cluster = m_clusters[size_t(c)];
            const int64_t  x = cluster.m_centroid.m_x, y = cluster.m_centroid.m_y;
            // The gap to the bounds along x, or 0 when the centroid lies within them. The far
            // values below measure to the more distant side, so together they reach the farthest
            // corner.
            const int64_t  nearX = std::max({int64_t(0), node.m_minX - x, x - node.m_maxX});
            const int64_t  nearY = std::max({int64_t(0), node.m_minY - y, y - node.m_maxY});
            const int64_t  farX  = std::max(std::abs(x - node.m_minX), std::abs(x - node.m_maxX));
            const int64_t  farY  = std::max(std::abs(y - node.m_minY), std::abs(y - node.m_maxY));
            m_lower.push_back(cluster.cost(m_promille(nearX, nearY)));
            leastUpper = std::min(leastUpper, cluster.cost(m_promille(farX, farY)));
        }
        for (size_t i = 0; i < from.size(); ++i)
            if (m_lower[i] <= leastUpper)
                to.push_back(from[i]);
    }

    // Assigns the node's tiles to their cluster of least cost among the candidates (the lowest
    // number on equal cost). Returns whether no assignment changed.
    bool assignTiles(const Node& node, const std::vector<int>& candidates)
    {
        const std::vector<uint32_t>& order     = m_layout.m_order;
        bool                         unchanged = true;
        if (candidates.size() == 1) {
            const int only = candidates[0];
            for (uint32_t j = node.m_begin; j < node.m_end; ++j) {
                int& assigned = m_assignment[order[j]];
                if (assigned != only) {
                    assigned  = only;
                    unchanged = false;
                }
            }
            return unchanged;
        }
        for (uint32_t j = node.m_begin; j < node.m_end; ++j) {
            const uint32_t index    = order[j];
            const int64_t  tx       = m_layout.m_x[index];
            const int64_t  ty       = m_layout.m_y[index];
            int            best     = -1;
            int64_t        bestCost = 0;
            for (int c : candidates) {
                const Cluster& cluster = m_clusters[size_t(c)];
                const int64_t  cost    = cluster.cost(m_promille(cluster.m_centroid.m_x - tx, cluster.m_centroid.m_y - ty));
                // The strict comparison keeps the first candidate on equal cost, which is the
                // lowest number.
                if (best < 0 || cost < bestCost) {
                    best     = c;
                    bestCost = cost;
                }
            }
            if (best != m_assignment[index]) {
                m_assignment[index] = best;
                unchanged           = false;
            }
        }
        return unchanged;
    }

    // Narrows the parent's candidates for this square and goes into its quarters only while
    // several remain. A square without children compares what is left tile by tile.
    bool assignNode(const Node& node, const std::vector<int>& parent, size_t depth)
    {
        if (m_candidates.size() <= depth)
            m_candidates.resize(depth + 1);
        // The list for this depth is moved out while in use, because deeper calls may resize
        // m_candidates and hand lists of their own to siblings. It is moved back at the end so
        // that its storage serves the next node at this depth.
        std::vector<int> candidates = std::move(m_candidates[depth]);
        filterCandidates(node, parent, candidates);
        bool unchanged = true;
        if (candidates.size() == 1 || node.m_childCount == 0) {
            unchanged = assignTiles(node, candidates);
        } else {
            for (uint32_t c = 0; c < node.m_childCount; ++c)
                unchanged = assignNode(m_layout.m_children[node.m_firstChild + c], candidates, depth + 1) && unchanged;
        }
        m_candidates[depth] = std::move(candidates);
        return unchanged;
    }

    // Assigns the tiles of a block to their cluster of least cost (the lowest number on equal
    // cost; a cluster of the tile's level before any other). Returns whether no assignment changed.
    bool assignBlock(const Node& block)
    {
        const size_t z = size_t(block.m_z - m_layout.m_minZ);
        // With a negative weight the cost can fall with distance, and the bounds used for
        // discarding clusters would no longer hold, so each tile is compared with the whole pool.
        if (!m_growing[z])
            return assignTiles(block, m_pools[z]);
        return assignNode(block, m_pools[z], 0);
    }

    // The largest squared tile distance between the region's tiles, seeds and attractors, which
    // bound every centroid.
    static int64_t maxSquare(const KMeansRegion::Layout& layout, const KMeansSegmentationSettings& settings)
    {
        int64_t minX = layout.m_minX, maxX = layout.m_maxX, minY = layout.m_minY, maxY = layout.m_maxY;
        auto    add = [&](const MapTile* tile) {
            if (!tile)
                return;
            minX = std::min<int64_t>(minX, tile->m_pos.m_x);
            maxX = std::max<int64_t>(maxX, tile->m_pos.m_x);
            minY = std::min<int64_t>(minY, tile->m_pos.m_y);
            maxY = std::max<int64_t>(maxY, tile->m_pos.m_y);
        };
        for (const auto& item : settings.m_items) {
            add(item.m_initialCentroid);
            add(item.m_attractorTile);
        }
        return (maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY);
    }

    // Moves all centroids onto distinct region tiles when one of them shares a position
    // with an earlier one or lies off the region.
    void checkCentroids()
    {
        std::unordered_set<ZRPos, ZRPosHash> seen;
        seen.reserve(m_clusters.size());
        bool reseat = false;
        for (const Cluster& cluster : m_clusters) {
            if (seen.contains(cluster.m_centroid) || !m_region.contains(m_container->m_tileIndex.at(cluster.m_centroid))) {
                reseat = true;
                break;
            }
            seen.insert(cluster.m_centroid);
        }
        if (!reseat)
            return;

        // Clusters choose in order, each taking the nearest tile not yet taken. A centroid already
        // on a free region tile keeps it, as its own position is the closest point. The error
        // arises when there are more clusters than tiles.
        MapTileRegion remaining = m_region;
        for (Cluster& cluster : m_clusters) {
            MapTile* tile = remaining.findClosestPoint(cluster.m_centroid);
            if (!tile)
                throw std::runtime_error("no points");
            remaining.erase(tile);
            cluster.m_centroid = tile->m_pos;
        }
    }

    const MapTileRegion&          m_region;
    const MapTileContainer*       m_container;
    const KMeansRegion::Layout&   m_layout;
    std::vector<Cluster>          m_clusters;
    std::vector<int>              m_assignment;
    PromilleTable                 m_promille;
    std::vector<std::vector<int>> m_pools, m_candidates;
    std::vector<bool>             m_growing;
    std::vector<int64_t>          m_lower;
};

// Written when a split has thrown: one line for each seed with its position and area hint, then a
// dump with the region under the letter O. The region must not be empty, as its first tile sets up
// the merged region.
void writeKMeansReport(std::ostream& log, const MapTileRegion& region, const KMeansSegmentationSettings& settings)
{
    log << "exceptionThrown, settings:\n";
    for (size_t j = 0; j < settings.m_items.size(); ++j) {
        const auto& item = settings.m_items[j];
        log << "[" << j << "]=" << (item.m_initialCentroid ? item.m_initialCentroid->m_pos.toPrintableString() : std::string())
            << " A=" << item.m_areaHint << " \n";
    }
    MergedRegion merged;
    merged.initFromTile(region[0]);
    merged.m_regions['O'] = region;
    log << merged.dump('.');
}

}

// Circle area in whole tiles, with 3.14 for pi. The divisor joins the 100 of 314 with the 1000000
// of the squared thousandths: radius 10000 gives 314.
int64_t MapTileRegionSegmentation::getArea(int64_t radiusPromille)
{
    return radiusPromille * radiusPromille * 314 / 100000000;
}

// Reverse of getArea, rounded down. Area 100 gives 5643, and getArea of that is 99, so a round
// trip can lose a tile.
int64_t MapTileRegionSegmentation::getRadiusPromille(int64_t area)
{
    return intSqrt(area * 100000000 / 314);
}

// Both corners are inclusive, hence the + 1 in width and height. The corners take the first tile's
// level even when the region spans several. An empty region returns the default Rect.
MapTileRegionSegmentation::Rect MapTileRegionSegmentation::getBoundary(const MapTileRegion& region)
{
    Rect rect;
    if (region.empty())
        return rect;
    const ZRPos& first = region[0]->m_pos;
    int32_t      minX = first.m_x, maxX = first.m_x, minY = first.m_y, maxY = first.m_y;
    for (const MapTile* tile : region) {
        minX = std::min(minX, tile->m_pos.m_x);
        maxX = std::max(maxX, tile->m_pos.m_x);
        minY = std::min(minY, tile->m_pos.m_y);
        maxY = std::max(maxY, tile->m_pos.m_y);
    }
    rect.m_topLeft     = ZRPos(minX, minY, first.m_z);
    rect.m_bottomRight = ZRPos(maxX, maxY, first.m_z);
    rect.m_width       = int64_t(maxX) - minX + 1;
    rect.m_height      = int64_t(maxY) - minY + 1;
    return rect;
}

MapTileRegionSegmentation::Grid MapTileRegionSegmentation::splitByGrid(const MapTileRegion& region, int cellWidth, int cellHeight)
{
    if (region.empty())
        return {};
    const Rect    rect    = getBoundary(region);
    // Rounds up so that a partial cell still gets a place: width 10 with cells of 4 makes 3
    // columns, the last one 2 wide. Cell sizes must be at least 1.
    const int64_t rows    = (rect.m_height + cellHeight - 1) / cellHeight;
    const int64_t columns = (rect.m_width + cellWidth - 1) / cellWidth;
    Grid          grid(static_cast<size_t>(rows), std::vector<MapTileRegion>(static_cast<size_t>(columns)));
    for (MapTile* tile : region) {
        // The level plays no part, so tiles above one another share a cell.
        const int64_t row    = (int64_t(tile->m_pos.m_y) - rect.m_topLeft.m_y) / cellHeight;
        const int64_t column = (int64_t(tile->m_pos.m_x) - rect.m_topLeft.m_x) / cellWidth;
        grid[static_cast<size_t>(row)][static_cast<size_t>(column)].insert(tile);
    }
    return grid;
}

// Flattens the grid row by row and leaves out cells below minArea, so their tiles are in no part
// of the result. The grid is taken by value so that its cells can be moved.
std::vector<MapTileRegion> MapTileRegionSegmentation::reduceGrid(Grid grid, size_t minArea)
{
    std::vector<MapTileRegion> result;
    for (auto& row : grid) {
        for (auto& cell : row) {
            if (!cell.empty() && cell.size() >= minArea)
                result.push_back(std::move(cell));
        }
    }
    return result;
}

// Chooses k seeds spread over the region's bounds. Only the initial centroids are set; the other
// fields of each item keep their defaults.
KMeansSegmentationSettings MapTileRegionSegmentation::guessKMeansByGrid(const MapTileRegion& region, size_t k)
{
    KMeansSegmentationSettings settings;
    if (region.empty() || k == 0)
        return settings;

    const Rect    rect = getBoundary(region);
    const int64_t W = rect.m_width, H = rect.m_height;
    // The smallest b with b * b at least k: for k = 5 the root is 2, raised to 3, so the first try
    // is a 3 by 3 grid.
    int64_t       b = intSqrt(static_cast<int64_t>(k));
    if (b * b < static_cast<int64_t>(k))
        ++b;
    int64_t columns = b, rows = b;
    int64_t cellWidth  = (W + b - 1) / b;
    int64_t cellHeight = (H + b - 1) / b;

    // Counts the cells that contain a tile, with the same cell arithmetic as splitByGrid, so the
    // count matches the number of cells taken from the grid later.
    auto countCells = [&] {
        const int64_t     gridColumns = (W + cellWidth - 1) / cellWidth;
        const int64_t     gridRows    = (H + cellHeight - 1) / cellHeight;
        std::vector<char> used(static_cast<size_t>(gridColumns * gridRows), 0);
        size_t            count = 0;
        for (const MapTile* tile : region) {
            const int64_t cx  = (int64_t(tile->m_pos.m_x) - rect.m_topLeft.m_x) / cellWidth;
            const int64_t cy  = (int64_t(tile->m_pos.m_y) - rect.m_topLeft.m_y) / cellHeight;
            char&         hit = used[static_cast<size_t>(cy * gridColumns + cx)];
            if (!hit) {
                hit = 1;
                ++count;
            }
        }
        return count;
    };

    // An irregular region may leave grid cells empty, so the count of cells with tiles has to
    // reach k, not the size of the grid.
    while (countCells() < k) {
        // The first guess may already exceed the region's width or height: stop once
        // neither count can grow.
        if (columns >= W && rows >= H)
            throw std::runtime_error("Invalid logic in guessKMeansByGrid");
        if (columns < W)
            ++columns;
        if (rows < H)
            ++rows;
        cellWidth  = (W + b - 1) / columns;
        cellHeight = (H + b - 1) / rows;
    }

    const std::vector<MapTileRegion> cells =
        reduceGrid(splitByGrid(region, static_cast<int>(cellWidth), static_cast<int>(cellHeight)), 0);
    settings.m_items.resize(k);
    // Picks evenly spaced cells: 9 cells with k = 5 give indices 0, 1, 3, 5 and 7. With at least k
    // cells no index repeats, and as each seed lies inside its own cell, the seeds are distinct.
    for (size_t t = 0; t < k; ++t)
        settings.m_items[t].m_initialCentroid = cells[cells.size() * t / k].makeCentroid(true);
    return settings;
}

// The layout depends only on the region, so one object can serve several splits with different
// settings. It stays null for an empty region, and split returns before using it.
KMeansRegion::KMeansRegion(const MapTileRegion& region)
    : m_region(region)
{
    if (!region.empty())
        m_layout = std::make_unique<Layout>(region);
}

// Defined here, where Layout is a complete type, as the unique_ptr needs that to delete it.
KMeansRegion::~KMeansRegion() = default;

std::vector<MapTileRegion> KMeansRegion::split(
    const KMeansSegmentationSettings& settings, size_t iterations, std::ostream* log) const
{
    if (m_region.empty() || settings.m_items.empty())
        return {};
    // A single item takes the whole region; its seed and weights are not read.
    if (settings.m_items.size() == 1)
        return {m_region};

    Kestrum::ProfilerScope scope("K-Means seg.", true);
    try {
        KMeans kmeans(m_region, *m_layout, settings);
        // The last permitted round is announced to iterate so that it collects the tiles even
        // without convergence. With 0 iterations the loop does not run and the parts are empty.
        for (size_t i = 0; i < iterations; ++i) {
            if (kmeans.iterate(i == iterations - 1))
                break;
        }
        return kmeans.takeResult();
    } catch (...) {
        // The report is optional, but the exception goes on to the caller either way.
        if (log)
            writeKMeansReport(*log, m_region, settings);
        throw;
    }
}

std::vector<MapTileRegion> MapTileRegionSegmentation::splitByKExt(
    const MapTileRegion& region, const KMeansSegmentationSettings& settings, size_t iterations, std::ostream* log)
{
    // Repeats the checks of split so that no layout is built when there is nothing to divide.
    if (region.empty() || settings.m_items.empty())
        return {};
    if (settings.m_items.size() == 1)
        return {region};
    return KMeansRegion(region).split(settings, iterations, log);
}

// Seeds are evenly spaced in tile order: 10 tiles with k = 3 use indices 0, 3 and 6 and an area
// hint of 3. With k = 0 there are no items and the result is empty. More clusters than tiles end
// in the "no points" error once an iteration runs.
std::vector<MapTileRegion> MapTileRegionSegmentation::splitByK(
    const MapTileRegion& region, size_t k, size_t iterations, std::ostream* log)
{
    if (region.empty())
        return {};
    if (k == 1)
        return {region};
    const size_t               n = region.size();
    KMeansSegmentationSettings settings;
    settings.m_items.resize(k);
    for (size_t j = 0; j < k; ++j) {
        settings.m_items[j].m_initialCentroid = region[j * n / k];
        settings.m_items[j].m_areaHint        = n / k;
    }
    return splitByKExt(region, settings, iterations, log);
}

// maxArea must not be 0. For 100 tiles and a maxArea of 30 the count is 131 / 30 = 4. This keeps
// the average part within maxArea, but k-means sets no limit on a single part, so one may be
// larger.
std::vector<MapTileRegion> MapTileRegionSegmentation::splitByMaxArea(
    const MapTileRegion& region, size_t maxArea, size_t iterations, std::ostream* log)
{
    if (region.empty())
        return {};
    // No more parts than tiles: a part needs at least one tile.
    const size_t k = std::min((maxArea + region.size() + 1) / maxArea, region.size());
    return splitByK(region, k, iterations, log);
}

// Returns one region for each connected part. The part holding startHint comes first when a hint
// is given; the others follow by their lowest tile. A hint outside the region throws.
std::vector<MapTileRegion> MapTileRegionSegmentation::splitByFloodFill(
    const MapTileRegion& region, bool useDiagonals, MapTile* startHint)
{
    std::vector<MapTileRegion> result;
    if (region.empty())
        return result;
    if (startHint && !region.contains(startHint))
        throw std::runtime_error("Invalid tile hint provided");

    // remaining serves only to find the next seed. Tiles leave it a whole part at a time, while
    // visited prevents a tile from being queued twice in between.
    MapTileRegion                remaining = region;
    std::unordered_set<MapTile*> visited;
    visited.reserve(region.size());
    FlatSetUnsortedList<MapTile*> frontier, layer;
    bool                          first = true;
    while (!remaining.empty()) {
        MapTile* seed = (first && startHint) ? startHint : remaining[0];
        first         = false;

        FlatSetUnsortedList<MapTile*> part{seed};
        frontier = {seed};
        visited.insert(seed);
        while (!frontier.empty()) {
            // The two lists trade places so that their storage is reused from layer to layer, and
            // new tiles are not added to the list being walked.
            layer.swap(frontier);
            frontier.clear();
            for (MapTile* u : layer) {
                for (MapTile* v : u->neighboursList(useDiagonals)) {
                    if (!visited.contains(v) && region.contains(v)) {
                        visited.insert(v);
                        part.push_back(v);
                        frontier.push_back(v);
                    }
                }
            }
        }
        // The fill finds tiles by distance from the seed; the conversion puts them into tile order
        // before they are erased and returned.
        MapTileRegion sorted(part);
        remaining.erase(sorted);
        result.push_back(std::move(sorted));
    }
    return result;
}

// Collects the end tiles of each column and row into four sides. Top runs by rising x, right by
// rising y, bottom by falling x and left by falling y, so in sequence they go once around the
// region. One tile can be on several sides.
MapTileRegionSegmentation::Outline MapTileRegionSegmentation::makeOutline(const MapTileRegion& region)
{
    Outline outline;
    if (region.empty())
        return outline;

    struct Extremes {
        MapTile* m_low  = nullptr;
        MapTile* m_high = nullptr;
    };
    // Ordered maps, because the sides below take their direction from walking the keys forwards or
    // backwards.
    std::map<int32_t, Extremes> columns, rows;
    for (MapTile* tile : region) {
        Extremes& column = columns[tile->m_pos.m_x];
        if (!column.m_low) {
            column.m_low = column.m_high = tile;
        } else {
            if (tile->m_pos.m_y < column.m_low->m_pos.m_y)
                column.m_low = tile;
            if (tile->m_pos.m_y > column.m_low->m_pos.m_y)
                column.m_high = tile;
        }
        Extremes& row = rows[tile->m_pos.m_y];
        if (!row.m_low) {
            row.m_low = row.m_high = tile;
        } else {
            if (tile->m_pos.m_x < row.m_low->m_pos.m_x)
                row.m_low = tile;
            if (tile->m_pos.m_x > row.m_low->m_pos.m_x)
                row.m_high = tile;
        }
    }
    for (const auto& [x, column] : columns)
        outline.m_top.push_back(column.m_low);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        outline.m_bottom.push_back(it->second.m_high);
    for (const auto& [y, row] : rows)
        outline.m_right.push_back(row.m_high);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        outline.m_left.push_back(it->second.m_low);
    return outline;
}

// Joins the four sides into one sequence that names each tile once, at its first appearance. Where
// a side jumps, tiles of the two adjoining sides fill the gap.
FlatSetUnsortedList<MapTile*> MapTileRegionSegmentation::iterateOutline(const Outline& outline)
{
    using Side = const std::vector<MapTile*>*;
    struct Step {
        Side m_side, m_previous, m_next;
    };
    const Step steps[] = {
        {&outline.m_top, &outline.m_left, &outline.m_right},
        {&outline.m_right, &outline.m_top, &outline.m_bottom},
        {&outline.m_bottom, &outline.m_right, &outline.m_left},
        {&outline.m_left, &outline.m_bottom, &outline.m_top},
    };

    FlatSetUnsortedList<MapTile*> result;
    MapTileRegion                 emitted;
    // Corner tiles belong to two sides, and gap filling can bring in tiles of a side before its
    // own turn, so repeats are dropped here.
    auto                          emit = [&](MapTile* tile) {
        if (emitted.contains(tile))
            return;
        emitted.insert(tile);
        result.push_back(tile);
    };
    auto between = [](int32_t v, int32_t a, int32_t b) { return std::min(a, b) <= v && v <= std::max(a, b); };

    for (const Step& step : steps) {
        // Reset for each side, so the change from one side to the next is not treated as a gap.
        MapTile* last = nullptr;
        for (MapTile* tile : *step.m_side) {
            // Tiles that touch, also diagonally, need no filling. From (3, 0) to (4, 5) on the top
            // side, tiles of the left and then the right side with x 3 to 4 and y 0 to 5 are put
            // in between.
            if (last && (std::abs(tile->m_pos.m_x - last->m_pos.m_x) > 1 || std::abs(tile->m_pos.m_y - last->m_pos.m_y) > 1)) {
                for (Side fill : {step.m_previous, step.m_next}) {
                    for (MapTile* gap : *fill) {
                        if (between(gap->m_pos.m_x, last->m_pos.m_x, tile->m_pos.m_x)
                            && between(gap->m_pos.m_y, last->m_pos.m_y, tile->m_pos.m_y))
                            emit(gap);
                    }
                }
            }
            emit(tile);
            // Moves on even if the tile was already emitted, since gaps are measured along the
            // side and not along the result.
            last = tile;
        }
    }
    return result;
}

}
