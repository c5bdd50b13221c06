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
    // Called under the queue's mutex: only count. The reporting thread looks at the count a few
    // times a second instead of being woken for every task, which would keep the queue's mutex
    // held through a wake-up each time.
    m_taken.fetch_add(1, std::memory_order_relaxed);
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
                m_changed.wait_for(lock, s_reportInterval, [&] { return m_finished; });
                finished = m_finished;
                taken    = m_taken.load(std::memory_order_relaxed);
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
