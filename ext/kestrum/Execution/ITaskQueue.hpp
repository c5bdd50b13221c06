#pragma once

#include "KestrumExecutionExport.hpp"

#include <cstddef>
#include <functional>

namespace Kestrum {

// Observer of a task queue. Called with the queue's mutex held: it must return
// quickly and must not call back into the same queue.
class KESTRUMEXECUTION_EXPORT ITaskQueueEventHandler {
public:
    virtual ~ITaskQueueEventHandler() = default;

    // true: the queue has become non-empty; false: a consumer found it empty.
    virtual void onQueueStateChanged(bool hasTasks) = 0;
    // A job has just been taken out of the queue.
    virtual void onTaskTaken() = 0;
};

class KESTRUMEXECUTION_EXPORT ITaskQueue {
public:
    virtual ~ITaskQueue() = default;

    // Takes the first job and runs it; false when the queue was empty.
    virtual bool   execOne()                                          = 0;
    virtual void   addTask(std::function<void()> task)                = 0;
    virtual size_t queueSize() const                                  = 0;
    virtual void   registerHandler(ITaskQueueEventHandler* handler)   = 0;
    virtual void   unregisterHandler(ITaskQueueEventHandler* handler) = 0;
};

}
