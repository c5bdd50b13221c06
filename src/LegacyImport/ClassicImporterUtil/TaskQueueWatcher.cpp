#include "TaskQueueWatcher.hpp"

#include <exception>
#include <thread>

namespace Kestrum {

TaskQueueWatcher::TaskQueueWatcher(ITaskQueue* queue, std::function<void(int, int)> onProgress)
    : m_queue(queue)
    , m_onProgress(std::move(onProgress))
{
    m_total = m_queue->queueSize();
    m_queue->registerHandler(this);
}

TaskQueueWatcher::~TaskQueueWatcher()
{
    m_queue->unregisterHandler(this);
}

void TaskQueueWatcher::onQueueStateChanged(bool) { }

void TaskQueueWatcher::onTaskTaken()
{
    // Called under the queue's mutex: only count and wake the reporting thread.
    std::lock_guard lock(m_mutex);
    ++m_taken;
    m_changed.notify_all();
}

void TaskQueueWatcher::runAndReport(const std::function<void()>& work)
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = false;
    }
    std::exception_ptr error;
    std::thread        runner([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    });

    std::size_t reported = 0;
    try {
        for (;;) {
            std::size_t taken    = 0;
            bool        finished = false;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_finished || m_taken > reported; });
                taken    = m_taken;
                finished = m_finished;
            }
            for (; reported < taken; ++reported) {
                if (m_onProgress)
                    m_onProgress(static_cast<int>(reported + 1), static_cast<int>(m_total));
            }
            if (finished)
                break;
        }
    } catch (...) {
        runner.join();
        throw;
    }
    runner.join();
    if (error)
        std::rethrow_exception(error);
}

}
