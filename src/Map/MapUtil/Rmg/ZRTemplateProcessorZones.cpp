#include "Rmg/ZRTemplateProcessor.hpp"

#include <stdexcept>

namespace Zarovia {

void ZRTemplateProcessor::runZoneCenterPlacement()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runZoneTilesInitial()
{
    throw std::logic_error("not built");
}

}
