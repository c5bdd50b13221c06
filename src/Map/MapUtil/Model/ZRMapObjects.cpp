/*
 * Equality for the common part of map objects and for garrisons, written out field by field.
 */
#include "Model/ZRMapObjects.hpp"

namespace Zarovia {

bool ZRCommonObject::operator==(const ZRCommonObject& other) const
{
    return m_pos == other.m_pos && m_order == other.m_order && m_defIndex == other.m_defIndex && m_guard == other.m_guard
        && m_score == other.m_score && m_generationId == other.m_generationId;
}

bool ZRGarison::operator==(const ZRGarison& other) const
{
    // The cast selects the base comparison; without it this operator would call itself without
    // end.
    return static_cast<const ZRCommonVisitable&>(*this) == other && m_player == other.m_player && m_garison == other.m_garison
        && m_removableUnits == other.m_removableUnits;
}

}
