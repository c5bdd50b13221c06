/*
 * Builds a new, independent RandomGenerator for each create() call and returns it as the
 * interface.
 */
#include "RandomGeneratorFactory.hpp"

#include "RandomGenerator.hpp"

namespace Zarovia::Core {

IRandomGeneratorFactory::~IRandomGeneratorFactory() = default;

std::shared_ptr<IRandomGenerator> RandomGeneratorFactory::create() const
{
    return std::make_shared<RandomGenerator>();
}

}
