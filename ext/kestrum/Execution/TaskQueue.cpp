/*
 * Keeps jobs in a list under one mutex: addTask appends at the back, while execOne takes from the
 * front and runs the job once the lock is released. Observers are called with the mutex held and
 * hear of a state change only when m_hasTasks flips. Taking the last job does not flip it; the
 * next execOne that finds the list empty does.
 */
#include "TaskQueue.hpp"

#include <list>
#include <mutex>
#include <set>

namespace Kestrum {

struct TaskQueue::Impl {
    mutable std::mutex                m_mutex;
    std::list<std::function<void()>>  m_tasks;
    bool                              m_hasTasks = false;
    std::set<ITaskQueueEventHandler*> m_handlers;

    // Called with m_mutex held; observers hear only real changes.
    void reportState(bool hasTasks)
    {
        if (hasTasks == m_hasTasks)
            return;
        m_hasTasks = hasTasks;
        for (ITaskQueueEventHandler* handler : m_handlers)
            handler->onQueueStateChanged(hasTasks);
    }
};

TaskQueue::TaskQueue()
    : m_impl(std::make_unique<Impl>())
{ }

TaskQueue::~TaskQueue()
{
    // Declared outside the locked block, so the jobs and whatever they captured are destroyed with
    // the mutex free.
    std::list<std::function<void()>> discarded;
    {
        std::lock_guard lock(m_impl->m_mutex);
        discarded.swap(m_impl->m_tasks);
    }
}

bool TaskQueue::execOne()
{
    std::function<void()> task;
    {
        std::lock_guard lock(m_impl->m_mutex);
        if (m_impl->m_tasks.empty()) {
            m_impl->reportState(false);
            return false;
        }
        task = std::move(m_impl->m_tasks.front());
        m_impl->m_tasks.pop_front();
        for (ITaskQueueEventHandler* handler : m_impl->m_handlers)
            handler->onTaskTaken();
    }
    // An exception from the job reaches the caller; the job has already left the list and is not
    // retried.
    task();
    return true;
}

void TaskQueue::addTask(std::function<void()> task)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_tasks.push_back(std::move(task));
    m_impl->reportState(true);
}

size_t TaskQueue::queueSize() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_tasks.size();
}

void TaskQueue::registerHandler(ITaskQueueEventHandler* handler)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_handlers.insert(handler);
}

void TaskQueue::unregisterHandler(ITaskQueueEventHandler* handler)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_handlers.erase(handler);
}

}
