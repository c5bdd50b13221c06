#include "Records/LibraryGameRules.hpp"

namespace Zarovia::Core {

std::vector<std::string> zeroCapsWarnings(const LibraryGameRules& rules)
{
    const auto&                           limits = rules.limits;
    const std::pair<const char*, int32_t> caps[] = {
        {"limits.maxHeroAd.attack", limits.maxHeroAd.attack},
        {"limits.maxHeroAd.defense", limits.maxHeroAd.defense},
        {"limits.maxHeroMagic.sp", limits.maxHeroMagic.sp},
        {"limits.maxHeroMagic.int", limits.maxHeroMagic.intelligence},
        {"limits.maxUnitAd.attack", limits.maxUnitAd.attack},
        {"limits.maxUnitAd.defense", limits.maxUnitAd.defense},
    };
    std::vector<std::string> result;
    for (const auto& [name, cap] : caps)
        if (cap == 0)
            result.emplace_back(name);
    return result;
}

}
