#include "Rmg/ZRTemplateProcessor.hpp"

#include <stdexcept>

namespace Zarovia {

void ZRTemplateProcessor::runCorrectObjectTerrains()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runObstacles()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runGuards()
{
    throw std::logic_error("not built");
}

}
