#include "Json/RngTemplateJson.hpp"

#include <stdexcept>

namespace Zarovia::MapJson {

void resolveZoneInheritance(Kestrum::PropertyTree&)
{
    throw std::runtime_error("Reading random-map templates is not available yet.");
}

void readRngTemplate(const Reader&, const Kestrum::PropertyTree&, ZRRngTemplate&)
{
    throw std::runtime_error("Reading random-map templates is not available yet.");
}

}
