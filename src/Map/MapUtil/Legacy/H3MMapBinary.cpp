#include "Legacy/H3MMap.hpp"

#include <stdexcept>

namespace Zarovia {

void H3MMap::readBinary(Kestrum::ByteOrderDataStream&)
{
    throw std::runtime_error("Reading h3m maps is not available yet.");
}

void H3MMap::writeBinary(Kestrum::ByteOrderDataStream&) const
{
    throw std::runtime_error("Writing h3m maps is not available yet.");
}

void H3MMap::toJson(Kestrum::PropertyTree&) const
{
    throw std::runtime_error("The h3m JSON document is not available yet.");
}

void H3MMap::fromJson(const Kestrum::PropertyTree&)
{
    throw std::runtime_error("The h3m JSON document is not available yet.");
}

}
