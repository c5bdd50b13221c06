#include "ParallelExecutor.hpp"

#include "Logger.hpp"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Kestrum {

class ParallelExecutor::Impl : public ITaskQueueEventHandler {
public:
    explicit Impl(size_t workers)
        : m_workers(workers)
    { }

    // Mirrors the queue's reported state. The queue calls this under its own
    // mutex, so a worker that reads m_hasTasks == false under m_mutex knows
    // that the queue was empty and that any later addition will wake it.
    void onQueueStateChanged(bool hasTasks) override
    {
        std::lock_guard lock(m_mutex);
        m_hasTasks = hasTasks;
        if (hasTasks)
            m_condition.notify_all();
    }
    void onTaskTaken() override { }

    void workerLoop(ITaskQueue& queue, std::atomic<bool>& executed);
    void requestStop(std::atomic<bool>& flag)
    {
        std::lock_guard lock(m_mutex);
        flag = true;
        m_condition.notify_all();
    }
    bool stopping() const { return m_abort || m_stopRun; }

    bool                     m_hasTasks = false;
    std::mutex               m_mutex;
    std::condition_variable  m_condition;
    size_t                   m_activeWorkers = 0;
    std::vector<std::thread> m_workers;
    std::mutex               m_runMutex;
    std::atomic<bool>        m_abort{false};
    // Stops the current run only: set when a worker thread could not be started.
    std::atomic<bool> m_stopRun{false};
};

namespace {

// A failing log line must not take the worker down either.
void logError(const char* what) noexcept
{
    try {
        Logger(LogLevel::Error) << "Task failed: " << what;
    } catch (...) { }
}

}

void ParallelExecutor::Impl::workerLoop(ITaskQueue& queue, std::atomic<bool>& executed)
{
    while (!stopping()) {
        bool ran = false;
        try {
            ran = queue.execOne();
        } catch (const std::exception& e) {
            ran = true;
            logError(e.what());
        } catch (...) {
            ran = true;
            logError("unknown error");
        }
        if (ran) {
            executed = true;
            continue;
        }

        std::unique_lock lock(m_mutex);
        --m_activeWorkers;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return stopping() || m_activeWorkers == 0 || m_hasTasks; });
        if (!m_hasTasks)
            break;
        ++m_activeWorkers;
    }
}

ParallelExecutor::ParallelExecutor(size_t workers)
    : m_impl(std::make_unique<Impl>(workers))
{ }

ParallelExecutor::~ParallelExecutor()
{
    abort();
}

IExecutor::Result ParallelExecutor::execQueue(ITaskQueue& queue)
{
    Impl&             impl = *m_impl;
    std::lock_guard   runLock(impl.m_runMutex);
    std::atomic<bool> executed{false};
    {
        std::lock_guard lock(impl.m_mutex);
        impl.m_activeWorkers = impl.m_workers.size();
        // Nothing is known about the queue yet; workers wait only after their
        // own execOne found it empty, which brings this flag in line.
        impl.m_hasTasks = false;
        impl.m_stopRun  = false;
    }
    queue.registerHandler(&impl);

    std::exception_ptr startError;
    for (std::thread& worker : impl.m_workers) {
        try {
            worker = std::thread([&impl, &queue, &executed] { impl.workerLoop(queue, executed); });
        } catch (...) {
            startError = std::current_exception();
            impl.requestStop(impl.m_stopRun);
            break;
        }
    }
    for (std::thread& worker : impl.m_workers) {
        if (worker.joinable())
            worker.join();
        worker = std::thread();
    }

    queue.unregisterHandler(&impl);
    if (startError)
        std::rethrow_exception(startError);
    return executed ? Result::TasksExecuted : Result::NoTaskExecuted;
}

void ParallelExecutor::abort()
{
    m_impl->requestStop(m_impl->m_abort);
    std::lock_guard runLock(m_impl->m_runMutex);
}

}
