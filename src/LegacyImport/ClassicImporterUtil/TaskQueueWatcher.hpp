#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include "ITaskQueue.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace Kestrum {

// Progress of a queue that is being drained: counts the tasks taken and reports (taken, total) on
// the thread that waits in runAndReport, outside every lock of the queue, once for each task and
// in order. The total is the queue's size when the watcher is made.
class ZRCLASSICIMPORTERUTIL_EXPORT TaskQueueWatcher : public ITaskQueueEventHandler {
public:
    TaskQueueWatcher(ITaskQueue* queue, std::function<void(int, int)> onProgress);
    ~TaskQueueWatcher() override;

    TaskQueueWatcher(const TaskQueueWatcher&)            = delete;
    TaskQueueWatcher& operator=(const TaskQueueWatcher&) = delete;

    void onQueueStateChanged(bool hasTasks) override;
    void onTaskTaken() override;

    // Runs work (which drains the queue) on a helper thread and reports progress on this one until
    // work has returned; an exception of work is thrown again here.
    void runAndReport(const std::function<void()>& work);

private:
    static constexpr std::chrono::milliseconds s_reportInterval{50};

    std::mutex                    m_mutex;
    std::condition_variable       m_changed;
    ITaskQueue*                   m_queue = nullptr;
    std::size_t                   m_total = 0;
    std::atomic<std::size_t>      m_taken{0};
    bool                          m_finished = false;
    std::function<void(int, int)> m_onProgress;
};

}
