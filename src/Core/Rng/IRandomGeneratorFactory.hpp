/*
 * Interface for obtaining random generators without naming their concrete class; ownership is
 * shared.
 */
#pragma once

#include "IRandomGenerator.hpp"
#include "ZRCoreRngExport.hpp"

#include <memory>

namespace Zarovia::Core {

class ZRCORERNG_EXPORT IRandomGeneratorFactory {
public:
    virtual ~IRandomGeneratorFactory();

    virtual std::shared_ptr<IRandomGenerator> create() const = 0;
};

}
