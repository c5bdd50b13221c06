#include "Rmg/ZRTemplateProcessor.hpp"

#include <stdexcept>

namespace Zarovia {

std::set<Core::LibraryFactionConstPtr> ZRTemplateProcessor::getExcludedFactions(const std::set<std::string>&) const
{
    throw std::logic_error("not built");
}

Core::LibraryFactionConstPtr ZRTemplateProcessor::getRandomPlayableFaction(const std::set<std::string>&)
{
    throw std::logic_error("not built");
}

Core::LibraryFactionConstPtr ZRTemplateProcessor::getRandomFaction(bool)
{
    throw std::logic_error("not built");
}

Core::LibraryHeroConstPtr ZRTemplateProcessor::getRandomHero(Core::LibraryFactionConstPtr)
{
    throw std::logic_error("not built");
}

int32_t ZRTemplateProcessor::getPossibleCount(Core::LibraryUnitConstPtr, int64_t) const
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runTownsPlacement()
{
    throw std::logic_error("not built");
}

}
