#include "Rmg/ZRTemplateProcessor.hpp"

#include <stdexcept>

namespace Zarovia {

void ZRTemplateProcessor::runPlayerInfo()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::placeDebugInfo()
{
    throw std::logic_error("not built");
}

}
