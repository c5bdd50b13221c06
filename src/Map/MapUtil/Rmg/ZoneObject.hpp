/*
 * Defines the common interface through which generated rewards are scored, accepted or rejected,
 * and written into the map. AbstractObject implements most of it over one map record; the concrete
 * classes add an id and, where needed, a definition, mask or type. Footprints flow from getDef
 * through getCombinedMask to the two position masks, so overriding one of the first two is enough
 * to change both. An object needs its m_map set before place is called.
 */
#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMap.hpp"
#include "Model/ZRMapObjects.hpp"
#include "Model/ZRPos.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryResource.hpp"
#include "Values/ScoreAttr.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace Zarovia {

using ZoneObjectScore = std::map<Core::ScoreAttr, int64_t>;

// Mask positions in (x, y, z) order.
struct ZRPosLess {
    // std::set treats positions as equal when neither sorts before the other, so all three
    // coordinates must take part.
    bool operator()(const ZRPos& a, const ZRPos& b) const
    {
        return std::tie(a.m_x, a.m_y, a.m_z) < std::tie(b.m_x, b.m_y, b.m_z);
    }
};
using ZRPosSet = std::set<ZRPos, ZRPosLess>;

// A generated reward before it has a position.
class IZoneObject {
public:
    enum class Type : int32_t
    {
        Visitable        = 0, // guarded in front of its entrance
        Pickable         = 1, // guarded from any side; the ring around it is blocked near the guard only
        PickableEnclosed = 2, // the whole ring except the guard tile is blocked
        Removable        = 3, // never guarded
    };

    virtual ~IZoneObject() = default;

    // Writes the object into the map with its anchor at pos.
    virtual void            place(const ZRPos& pos)           = 0;
    virtual ZoneObjectScore getScore() const                  = 0;
    // Reports the decision on this object: true runs the accept callback of AbstractObject, false
    // its disable callback.
    virtual void            setAccepted(bool accepted)        = 0;
    virtual std::string     getId() const                     = 0;
    virtual int64_t         getGuard() const                  = 0;
    virtual Type            getType() const                   = 0;
    // Both masks are relative to the anchor and do not overlap: the first holds the entrances, the
    // second the blocked tiles that are not entrances.
    virtual ZRPosSet        getVisitableMask() const          = 0;
    virtual ZRPosSet        getBlockedUnvisitableMask() const = 0;
    virtual bool            preventDuplicates() const         = 0;
};
using IZoneObjectPtr = std::shared_ptr<IZoneObject>;

// One cell, blocked and visitable, at (0, 0).
ZRMAPUTIL_EXPORT const Core::ObjectDefCombinedMask& oneTileMask();

namespace ObjectGenerator {

// The map list an object record is placed into.
inline std::vector<ZRArtifact>& objectList(ZRMap::Objects& objects, const ZRArtifact*)
{
    return objects.m_artifacts;
}
// The pointer only selects the overload by record type and is never read. A new record type needs
// its own overload here, ahead of AbstractObject.
inline std::vector<ZRResource>& objectList(ZRMap::Objects& objects, const ZRResource*)
{
    return objects.m_resources;
}
inline std::vector<ZRPandora>& objectList(ZRMap::Objects& objects, const ZRPandora*)
{
    return objects.m_pandoras;
}
inline std::vector<ZRBank>& objectList(ZRMap::Objects& objects, const ZRBank*)
{
    return objects.m_banks;
}
inline std::vector<ZRDwelling>& objectList(ZRMap::Objects& objects, const ZRDwelling*)
{
    return objects.m_dwellings;
}
inline std::vector<ZRMine>& objectList(ZRMap::Objects& objects, const ZRMine*)
{
    return objects.m_mines;
}
inline std::vector<ZRShrine>& objectList(ZRMap::Objects& objects, const ZRShrine*)
{
    return objects.m_shrines;
}
inline std::vector<ZRSkillHut>& objectList(ZRMap::Objects& objects, const ZRSkillHut*)
{
    return objects.m_skillHuts;
}
inline std::vector<ZRVisitable>& objectList(ZRMap::Objects& objects, const ZRVisitable*)
{
    return objects.m_visitables;
}

// These two split a definition's mask into the sets that IZoneObject returns.
ZRMAPUTIL_EXPORT ZRPosSet visitableMaskOf(const Core::ObjectDefCombinedMask& mask);
ZRMAPUTIL_EXPORT ZRPosSet blockedUnvisitableMaskOf(const Core::ObjectDefCombinedMask& mask);

// A zone object over one map object record.
template<class T>
class AbstractObject : public IZoneObject {
public:
    // The record type must provide m_pos, m_score and m_guard. This copy serves as the template
    // for placing, and its position is left untouched.
    T                     m_obj;
    // Not owned. It starts as null and place dereferences it unchecked, so it must be set first
    // and must outlive the placing.
    ZRMap*                m_map       = nullptr;
    // The callbacks default to doing nothing, so setAccepted works without them being set.
    // Assigning an empty std::function instead would make the call throw std::bad_function_call.
    std::function<void()> m_onDisable = [] {};
    std::function<void()> m_onAccept  = [] {};

    void place(const ZRPos& pos) override
    {
        // Works on a copy, so the same object can be placed several times at different positions.
        T copy     = m_obj;
        copy.m_pos = pos;
        // Here &m_obj only picks the list. Appending may reallocate that list, so references to
        // its earlier elements do not survive this call.
        objectList(m_map->m_objects, &m_obj).push_back(std::move(copy));
    }
    ZoneObjectScore getScore() const override { return m_obj.m_score; }
    void            setAccepted(bool accepted) override
    {
        if (accepted)
            m_onAccept();
        else
            m_onDisable();
    }
    int64_t  getGuard() const override { return m_obj.m_guard; }
    Type     getType() const override { return Type::Visitable; }
    // Goes through the virtual getCombinedMask, so an override there reaches both masks.
    ZRPosSet getVisitableMask() const override { return visitableMaskOf(getCombinedMask()); }
    ZRPosSet getBlockedUnvisitableMask() const override { return blockedUnvisitableMaskOf(getCombinedMask()); }
    bool     preventDuplicates() const override { return false; }

    // Null means there is no definition; a class that keeps this default should override
    // getCombinedMask if it needs a footprint.
    virtual Core::LibraryObjectDefConstPtr getDef() const { return nullptr; }
    virtual Core::ObjectDefCombinedMask    getCombinedMask() const
    {
        const Core::LibraryObjectDefConstPtr def = getDef();
        // Without a definition the object gets a default-constructed mask.
        return def ? def->combinedMask : Core::ObjectDefCombinedMask{};
    }
};

// For records whose m_id points to a library record with an id; a null m_id gives an empty string.
// The base depends on T, so its members are reached through this->.
template<class T>
class AbstractObjectWithId : public AbstractObject<T> {
public:
    std::string getId() const override { return this->m_obj.m_id ? this->m_obj.m_id->id : std::string(); }
};

// A pickable of one tile.
template<class T>
class SingleTileObject : public AbstractObjectWithId<T> {
public:
    IZoneObject::Type           getType() const override { return IZoneObject::Type::Pickable; }
    bool                        preventDuplicates() const override { return true; }
    // Replaces the lookup through getDef, which stays null for these objects.
    Core::ObjectDefCombinedMask getCombinedMask() const override { return oneTileMask(); }
};

// Artifacts and scrolls share one record type and so land in the same map list; only the C++ type
// tells them apart.
class ObjectArtifact : public SingleTileObject<ZRArtifact> { };
class ObjectScroll : public SingleTileObject<ZRArtifact> { };
class ObjectResourcePile : public SingleTileObject<ZRResource> { };

// Repeats the one-tile mask and the duplicate rule instead of using SingleTileObject, because its
// id is built from m_key and its type depends on the record.
class ZRMAPUTIL_EXPORT ObjectPandora : public AbstractObject<ZRPandora> {
public:
    std::string                 getId() const override;
    Type                        getType() const override;
    bool                        preventDuplicates() const override { return true; }
    Core::ObjectDefCombinedMask getCombinedMask() const override { return oneTileMask(); }
};

// Keeps the default type, so it counts as Visitable, and takes its footprint from the definition.
// The id includes the guards variant, so two variants of one bank have different ids.
class ZRMAPUTIL_EXPORT ObjectBank : public AbstractObject<ZRBank> {
public:
    std::string                    getId() const override;
    Core::LibraryObjectDefConstPtr getDef() const override;
};

// Needs only getDef, as the id comes straight from the record.
class ZRMAPUTIL_EXPORT ObjectDwelling : public AbstractObjectWithId<ZRDwelling> {
public:
    Core::LibraryObjectDefConstPtr getDef() const override;
};

// The id gets a "mine." prefix, which keeps it apart from the bare resource id used by
// ObjectResourcePile.
class ZRMAPUTIL_EXPORT ObjectMine : public AbstractObject<ZRMine> {
public:
    std::string                    getId() const override;
    Core::LibraryObjectDefConstPtr getDef() const override;
};

class ZRMAPUTIL_EXPORT ObjectShrine : public AbstractObject<ZRShrine> {
public:
    std::string                    getId() const override;
    Core::LibraryObjectDefConstPtr getDef() const override;
};

// Both the id and the definition come from the visitable record, so huts that share that record
// also share an id.
class ZRMAPUTIL_EXPORT ObjectSkillHut : public AbstractObject<ZRSkillHut> {
public:
    std::string                    getId() const override;
    Core::LibraryObjectDefConstPtr getDef() const override;
};

// The only class here whose type is read from the library record, so its guarding follows the
// visit kind.
class ZRMAPUTIL_EXPORT ObjectVisitable : public AbstractObject<ZRVisitable> {
public:
    std::string                    getId() const override;
    Type                           getType() const override;
    Core::LibraryObjectDefConstPtr getDef() const override;
};

}
}
