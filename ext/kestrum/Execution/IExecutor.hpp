#pragma once

#include "ITaskQueue.hpp"

namespace Kestrum {

class KESTRUMEXECUTION_EXPORT IExecutor {
public:
    enum class Result
    {
        NoTaskExecuted = 0,
        TasksExecuted  = 1,
    };

    virtual ~IExecutor() = default;

    // Runs the queue until it is exhausted and no job can add more, or until aborted.
    virtual Result execQueue(ITaskQueue& queue) = 0;
    // Stops a running execQueue and waits until it has returned.
    virtual void abort() = 0;
};

}
