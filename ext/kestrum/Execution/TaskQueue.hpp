#pragma once

#include "ITaskQueue.hpp"

#include <memory>

namespace Kestrum {

// Thread-safe first-in, first-out queue of jobs. Jobs run outside the lock,
// so a job may add further jobs to its own queue.
class KESTRUMEXECUTION_EXPORT TaskQueue : public ITaskQueue {
public:
    TaskQueue();
    // Jobs still queued are discarded without running; observers are not told.
    ~TaskQueue() override;

    TaskQueue(const TaskQueue&)            = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    bool   execOne() override;
    void   addTask(std::function<void()> task) override;
    size_t queueSize() const override;
    // Registering twice keeps one entry; the new observer is not told the current state.
    void registerHandler(ITaskQueueEventHandler* handler) override;
    void unregisterHandler(ITaskQueueEventHandler* handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
