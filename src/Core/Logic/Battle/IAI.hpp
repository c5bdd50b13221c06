#pragma once

#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace Zarovia::Core {

class IBattleControl;

// A battle AI driving one control.
class ZRCORELOGIC_EXPORT IAI {
public:
    // Tuning values copied into the AI.
    struct AIParams {
        int64_t paramA                  = 0;
        int64_t wipeOutMultiplier       = 0;
        int64_t killWeight              = 0;
        int64_t damageWeight            = 0;
        int64_t retaliationKillWeight   = 0;
        int64_t retaliationDamageWeight = 0;
        int64_t extraTargetWeight       = 0;
        int64_t paramB                  = 0;

        bool operator==(const AIParams&) const = default;
    };

    // The tuning the battle widget and the quick combat play with.
    static AIParams defaultParams();

    virtual ~IAI();

    virtual int32_t     runSteps(int32_t limit)    = 0;
    virtual void        step()                     = 0;
    virtual std::string getProfilingReport() const = 0;
    virtual void        clearProfiling()           = 0;
};

class ZRCORELOGIC_EXPORT IAIFactory {
public:
    virtual ~IAIFactory();

    virtual std::unique_ptr<IAI> makeAI(const IAI::AIParams& params, IBattleControl& control) = 0;
};

}
