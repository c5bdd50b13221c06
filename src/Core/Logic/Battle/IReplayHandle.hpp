#pragma once

#include "ZRCoreLogicExport.hpp"

#include <cstdint>

namespace Zarovia::Core {

// Steps through a recorded battle, one command at a time.
class ZRCORELOGIC_EXPORT IReplayHandle {
public:
    virtual ~IReplayHandle();

    virtual void     rewindToStart() = 0;
    virtual uint64_t getSize() const = 0;
    virtual uint64_t getPos() const  = 0;
    // Runs the command at the position and advances; false when the replay is over.
    virtual bool executeCurrent() = 0;
};

}
