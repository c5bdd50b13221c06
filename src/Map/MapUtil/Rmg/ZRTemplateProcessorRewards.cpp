#include "Rmg/ZRTemplateProcessor.hpp"

#include <stdexcept>

namespace Zarovia {

void ZRTemplateProcessor::runRewards()
{
    throw std::logic_error("not built");
}

}
