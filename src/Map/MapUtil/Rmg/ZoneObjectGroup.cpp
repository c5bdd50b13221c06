/*
 * Bundles pickable objects so they can be scored, guarded and placed as one object, itself
 * Pickable. tryPush adds up guard, score and id as members join, updateMask then gives each member
 * a cell and an offset, and place shifts the members by those offsets. Run updateMask after the
 * last tryPush and before place, because a new member starts with a zero offset and no cell in the
 * mask.
 */
#include "Rmg/ZoneObjectGroup.hpp"

#include "Rmg/ScoreMap.hpp"

#include <algorithm>
#include <vector>

namespace Zarovia {

namespace {

class ZoneObjectGroup : public IZoneObjectGroup {
public:
    struct Member {
        IZoneObjectPtr object;
        ZRPos          offset;
    };

    ZoneObjectGroup(int64_t guardLimit, uint64_t maxItems)
        : m_guardLimit(guardLimit)
        , m_maxItems(maxItems)
    { }

    bool tryPush(const IZoneObjectPtr& object) override
    {
        if (object->getType() != Type::Pickable || m_objects.size() >= m_maxItems)
            return false;
        const int64_t newGuard = m_guard + object->getGuard();
        // The first member is exempt: with a limit of 1000, an object guarded by 1500 still enters
        // an empty group.
        if (!m_objects.empty() && newGuard > m_guardLimit)
            return false;
        // Only the newcomer is asked, so a member that refuses duplicates doesn't keep out a later
        // object that allows them.
        if (object->preventDuplicates()) {
            const std::string id = object->getId();
            for (const Member& member : m_objects)
                if (member.object->getId() == id)
                    return false;
        }
        // Every refusal comes earlier, so a failed push leaves the group unchanged.
        m_guard = newGuard;
        m_score = m_score + object->getScore();
        if (!m_id.empty())
            m_id += "+";
        m_id += object->getId();
        m_objects.push_back(Member{object, ZRPos(0, 0, 0)});
        return true;
    }

    void updateMask() override
    {
        m_mask.clear();
        const size_t n     = m_objects.size();
        const size_t width = n < 6 ? std::min<size_t>(n, 2) : std::min<size_t>(n, 3);
        for (size_t i = 0; i < n; ++i) {
            // Rows grow towards negative x and y: of five members, i = 4 gets (0, -2).
            const ZRPos cell(-int32_t(i % width), -int32_t(i / width), 0);
            m_mask.insert(cell);
            const ZRPosSet visit = m_objects[i].object->getVisitableMask();
            const ZRPos    first = visit.empty() ? ZRPos(0, 0, 0) : *visit.begin();
            // Puts the member's first visitable cell on its block cell: cell (-1, -1) and first
            // (-1, 0) give offset (0, -1).
            m_objects[i].offset  = ZRPos(cell.m_x - first.m_x, cell.m_y - first.m_y, cell.m_z - first.m_z);
        }
    }

    void place(const ZRPos& pos) override
    {
        for (const Member& member : m_objects)
            member.object->place(ZRPos(pos.m_x + member.offset.m_x, pos.m_y + member.offset.m_y, pos.m_z + member.offset.m_z));
    }
    ZoneObjectScore getScore() const override { return m_score; }
    void            setAccepted(bool) override { }
    std::string     getId() const override { return m_id; }
    int64_t         getGuard() const override { return m_guard; }
    Type            getType() const override { return Type::Pickable; }
    ZRPosSet        getVisitableMask() const override { return m_mask; }
    ZRPosSet        getBlockedUnvisitableMask() const override { return {}; }
    bool            preventDuplicates() const override { return false; }

    std::vector<Member> m_objects;
    int64_t             m_guardLimit = 0;
    int64_t             m_guard      = 0;
    uint64_t            m_maxItems   = 0;
    ZoneObjectScore     m_score;
    ZRPosSet            m_mask;
    std::string         m_id;
};

}

IZoneObjectGroupPtr makeZoneObjectGroup(int64_t guardLimit, uint64_t maxItems)
{
    return std::make_shared<ZoneObjectGroup>(guardLimit, maxItems);
}

}
