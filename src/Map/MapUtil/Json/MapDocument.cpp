#include "Model/ZRMap.hpp"

#include <stdexcept>

namespace Zarovia {

void ZRMap::fromJson(Kestrum::PropertyTree)
{
    throw std::runtime_error("Reading the native map document is not available yet.");
}

void ZRMap::toJson(Kestrum::PropertyTree&) const
{
    throw std::runtime_error("Writing the native map document is not available yet.");
}

}
