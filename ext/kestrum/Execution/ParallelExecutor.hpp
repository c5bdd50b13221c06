#pragma once

#include "IExecutor.hpp"

#include <cstddef>
#include <memory>

namespace Kestrum {

// Drains a queue on a fixed number of worker threads, started per run.
// An error escaping a job is logged and the run goes on.
// abort() and the destructor must not be called from a job of the run they stop.
class KESTRUMEXECUTION_EXPORT ParallelExecutor : public IExecutor {
public:
    explicit ParallelExecutor(size_t workers);
    // Aborts and waits for a running execQueue to return.
    ~ParallelExecutor() override;

    ParallelExecutor(const ParallelExecutor&)            = delete;
    ParallelExecutor& operator=(const ParallelExecutor&) = delete;

    Result execQueue(ITaskQueue& queue) override;
    // Once aborted, the executor stays aborted: later runs execute nothing.
    void abort() override;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}
