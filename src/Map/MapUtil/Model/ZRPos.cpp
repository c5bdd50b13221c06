/*
 * Formats a map position as text, such as "(3, 0, 1)".
 */
#include "Model/ZRPos.hpp"

namespace Zarovia {

std::string ZRPos::toPrintableString() const
{
    return "(" + std::to_string(m_x) + ", " + std::to_string(m_y) + ", " + std::to_string(m_z) + ")";
}

}
