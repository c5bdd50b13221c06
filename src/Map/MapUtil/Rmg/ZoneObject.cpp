/*
 * Supplies the ids, object definitions and placement types of the generated rewards, and turns
 * definition masks into sets of map positions. The getDef overrides feed the base class, which
 * takes the mask from the definition and passes it to the two mask functions here. A missing
 * library record is tolerated throughout: ids lose that part and definitions become null.
 */
#include "Rmg/ZoneObject.hpp"

#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"

namespace Zarovia {

namespace {

// The cell is in both sets, so it yields one visitable position and no blocked unvisitable one.
Core::ObjectDefCombinedMask makeOneTileMask()
{
    Core::ObjectDefCombinedMask mask;
    mask.rows   = {{Core::ObjectDefCombinedMask::Cell{1, 1}}};
    mask.width  = 1;
    mask.height = 1;
    mask.blocked.insert({0, 0});
    mask.visitable.insert({0, 0});
    return mask;
}

// Looks up the entry under a default-constructed index, for objects that do not choose a variant.
Core::LibraryObjectDefConstPtr defaultDef(const Core::ObjectDefMappings& mappings)
{
    return mappings.get(Core::ObjectDefIndex{});
}

Core::LibraryObjectDefConstPtr visitableDef(Core::LibraryMapVisitableConstPtr visitable)
{
    return visitable ? defaultDef(visitable->objectDefs) : nullptr;
}

}

// Built on the first call and kept until the program ends, so the reference may be held.
const Core::ObjectDefCombinedMask& oneTileMask()
{
    static const Core::ObjectDefCombinedMask s_mask = makeOneTileMask();
    return s_mask;
}

namespace ObjectGenerator {

// Positions are relative to the object's anchor, hence level 0.
ZRPosSet visitableMaskOf(const Core::ObjectDefCombinedMask& mask)
{
    ZRPosSet result;
    for (const auto& pos : mask.visitable)
        result.insert(ZRPos(pos.x, pos.y, 0));
    return result;
}

// Leaves out the entrances: with (0, 0) and (1, 0) blocked and (0, 0) visitable, only (1, 0)
// remains.
ZRPosSet blockedUnvisitableMaskOf(const Core::ObjectDefCombinedMask& mask)
{
    ZRPosSet result;
    for (const auto& pos : mask.blocked)
        if (!mask.visitable.contains(pos))
            result.insert(ZRPos(pos.x, pos.y, 0));
    return result;
}

std::string ObjectPandora::getId() const
{
    return "pandora_" + m_obj.m_key;
}

// An open box gets its whole ring blocked except for the guard tile.
IZoneObject::Type ObjectPandora::getType() const
{
    return m_obj.m_openPandora ? Type::PickableEnclosed : Type::Pickable;
}

// The variant counts from zero but is shown from one, so variant 0 ends in "[1]".
std::string ObjectBank::getId() const
{
    return (m_obj.m_id ? m_obj.m_id->id : std::string()) + " [" + std::to_string(m_obj.m_guardsVariant + 1) + "]";
}

Core::LibraryObjectDefConstPtr ObjectBank::getDef() const
{
    return m_obj.m_id ? defaultDef(m_obj.m_id->objectDefs) : nullptr;
}

Core::LibraryObjectDefConstPtr ObjectDwelling::getDef() const
{
    return m_obj.m_id ? defaultDef(m_obj.m_id->objectDefs) : nullptr;
}

std::string ObjectMine::getId() const
{
    return "mine." + (m_obj.m_id ? m_obj.m_id->id : std::string());
}

// Unlike the other objects, a mine picks its definition by the index stored in its own record.
Core::LibraryObjectDefConstPtr ObjectMine::getDef() const
{
    return m_obj.m_id ? m_obj.m_id->minesDefs.get(m_obj.m_defIndex) : nullptr;
}

// The id names the spell, while the definition comes from the visitable record, so shrines with
// different spells can share one look.
std::string ObjectShrine::getId() const
{
    return "shrine " + (m_obj.m_spellId ? m_obj.m_spellId->id : std::string());
}

Core::LibraryObjectDefConstPtr ObjectShrine::getDef() const
{
    return visitableDef(m_obj.m_visitableId);
}

std::string ObjectSkillHut::getId() const
{
    return m_obj.m_visitableId ? m_obj.m_visitableId->id : std::string();
}

Core::LibraryObjectDefConstPtr ObjectSkillHut::getDef() const
{
    return visitableDef(m_obj.m_visitableId);
}

std::string ObjectVisitable::getId() const
{
    return m_obj.m_visitableId ? m_obj.m_visitableId->id : std::string();
}

// A missing record and any other visit kind fall back to Visitable, the type guarded at its
// entrance.
IZoneObject::Type ObjectVisitable::getType() const
{
    using VisitKind = Core::LibraryMapVisitable::VisitKind;
    if (!m_obj.m_visitableId)
        return Type::Visitable;
    switch (m_obj.m_visitableId->visitKind) {
        case VisitKind::Pick: return Type::Pickable;
        case VisitKind::Remove: return Type::Removable;
        default: return Type::Visitable;
    }
}

Core::LibraryObjectDefConstPtr ObjectVisitable::getDef() const
{
    return visitableDef(m_obj.m_visitableId);
}

}
}
