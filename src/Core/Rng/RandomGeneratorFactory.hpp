#pragma once

#include "IRandomGeneratorFactory.hpp"
#include "ZRCoreRngExport.hpp"

namespace Zarovia::Core {

// Every generator starts from the default seed 5489.
class ZRCORERNG_EXPORT RandomGeneratorFactory : public IRandomGeneratorFactory {
public:
    std::shared_ptr<IRandomGenerator> create() const override;
};

}
