/*
 * Runs ParallelExecutor on real TaskQueue objects and on one wrapper queue, then checks the
 * returned Result, how many jobs ran and what is still queued. Jobs capture test locals by
 * reference, so those locals must outlive the run; the checks read them after execQueue has
 * returned or the threads are joined. Where timing matters, a Gate, a condition variable or the
 * wrapper queue brings about the wanted interleaving, so the tests need no sleeps.
 */
#include "Logger.hpp"
#include "TestUtils.hpp"
#include "ParallelExecutor.hpp"
#include "TaskQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace Kestrum;
using Result = IExecutor::Result;

namespace {

// A one-shot gate. The timeout only guards against a hang when the code is broken.
class Gate {
public:
    void open()
    {
        // The flag changes under the mutex, so a waiter cannot miss the notification between
        // testing the flag and going to sleep.
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate ignores spurious wakeups and lets a wait that starts after open() return
        // at once. False means that the gate stayed shut for 60 seconds.
        return m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
    }

private:
    std::mutex              m_mutex;
    std::condition_variable m_cv;
    bool                    m_open = false;
};

// A queue on which another producer adds a job right after a consumer found it
// empty, before that consumer can go to sleep.
class RacingQueue : public ITaskQueue {
public:
    explicit RacingQueue(int injections, std::function<void()> job)
        : m_injections(injections)
        , m_job(std::move(job))
    { }
    bool execOne() override
    {
        if (m_inner.execOne())
            return true;
        // fetch_sub returns the value before the decrement: with 3 injections the empty finds see
        // 3, 2 and 1 and add a job, and later ones see 0 or less and add nothing. Being atomic, it
        // gives each injection to one worker only.
        if (m_injections.fetch_sub(1) > 0)
            m_inner.addTask(m_job);
        // The answer is already out of date when a job was just added. A caller that sleeps on it
        // without looking again would leave that job behind.
        return false;
    }
    void   addTask(std::function<void()> task) override { m_inner.addTask(std::move(task)); }
    size_t queueSize() const override { return m_inner.queueSize(); }
    // Handlers sit on the inner queue, so an injected job is announced to them in the same way as
    // any other.
    void   registerHandler(ITaskQueueEventHandler* handler) override { m_inner.registerHandler(handler); }
    void   unregisterHandler(ITaskQueueEventHandler* handler) override { m_inner.unregisterHandler(handler); }

private:
    TaskQueue             m_inner;
    std::atomic<int>      m_injections;
    std::function<void()> m_job;
};


}

TEST(ParallelExecutor, EmptyQueueAndZeroWorkersRunNothing)
{
    TaskQueue        empty;
    ParallelExecutor four(4);
    EXPECT_EQ(four.execQueue(empty), Result::NoTaskExecuted);

    TaskQueue queue;
    bool      ran = false;
    queue.addTask([&] { ran = true; });
    // With no workers the call has to return instead of waiting for the queue to drain, and the
    // job stays queued.
    ParallelExecutor none(0);
    EXPECT_EQ(none.execQueue(queue), Result::NoTaskExecuted);
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue.queueSize(), 1u);
}

TEST(ParallelExecutor, RunsEveryJobAndCanRunAgain)
{
    TaskQueue        queue;
    ParallelExecutor executor(4);
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i)
        queue.addTask([&] { ++done; });
    EXPECT_EQ(executor.execQueue(queue), Result::TasksExecuted);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(queue.queueSize(), 0u);

    // A finished run must leave the executor usable. The third call finds nothing, so it must not
    // repeat the earlier TasksExecuted.
    queue.addTask([&] { ++done; });
    EXPECT_EQ(executor.execQueue(queue), Result::TasksExecuted);
    EXPECT_EQ(done, 101);
    EXPECT_EQ(executor.execQueue(queue), Result::NoTaskExecuted);
}

TEST(ParallelExecutor, RunEndsOnlyAfterSpawnedJobsRan)
{
    TaskQueue                queue;
    ParallelExecutor         executor(4);
    std::atomic<int>         done{0};
    // Children refer to spawn itself but copy depth, because the call that holds depth may have
    // ended by the time a child runs.
    std::function<void(int)> spawn = [&](int depth) {
        ++done;
        if (depth < 5)
            for (int i = 0; i < 3; ++i)
                queue.addTask([&spawn, depth] { spawn(depth + 1); });
    };
    queue.addTask([&] { spawn(0); });
    EXPECT_EQ(executor.execQueue(queue), Result::TasksExecuted);
    // Depth d contributes 3^d jobs, 364 in all for depths 0 to 5. A run that ended on a briefly
    // empty queue, while a job was still adding children, would fall short.
    EXPECT_EQ(done, 1 + 3 + 9 + 27 + 81 + 243);
    EXPECT_EQ(queue.queueSize(), 0u);
}

TEST(ParallelExecutor, SpawnedJobsWakeIdleWorkers)
{
    // Four spawned jobs that can only finish together: each idle worker must take one.
    TaskQueue                 queue;
    ParallelExecutor          executor(4);
    std::mutex                mutex;
    std::condition_variable   cv;
    // The mutex guards arrived, allMet and threads while the jobs run.
    int                       arrived = 0;
    bool                      allMet  = true;
    std::set<std::thread::id> threads;
    queue.addTask([&] {
        for (int i = 0; i < 4; ++i)
            queue.addTask([&] {
                std::unique_lock lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++arrived;
                cv.notify_all();
                // Waiting releases the mutex, so the other jobs can enter. The count reaches 4
                // only when four threads hold a job at once; otherwise the wait times out and the
                // test fails instead of hanging.
                if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived == 4; }))
                    allMet = false;
            });
    });
    EXPECT_EQ(executor.execQueue(queue), Result::TasksExecuted);
    EXPECT_TRUE(allMet);
    EXPECT_EQ(threads.size(), 4u);
}

TEST(ParallelExecutor, JobAddedAfterEmptyFindIsNotLost)
{
    // A single worker has nobody else to pick up the late job and must look again itself, while
    // four can be idle or about to sleep when it arrives.
    for (size_t workers : {size_t(1), size_t(4)}) {
        std::atomic<int> done{0};
        RacingQueue      queue(3, [&] { ++done; });
        ParallelExecutor executor(workers);
        // The queue starts empty, so the first execOne returns false, yet the run must still count
        // as having executed tasks.
        EXPECT_EQ(executor.execQueue(queue), Result::TasksExecuted) << workers;
        EXPECT_EQ(done, 3) << workers;
        EXPECT_EQ(queue.queueSize(), 0u) << workers;
    }
}

TEST(ParallelExecutor, ThrowingJobIsLoggedAndTheRunGoesOn)
{
    TaskQueue        queue;
    ParallelExecutor executor(2);
    std::atomic<int> done{0};
    queue.addTask([] { throw std::runtime_error("disk on fire"); });
    // An int is no std::exception, so it has no message to log and takes the "unknown error" path.
    queue.addTask([] { throw 42; });
    for (int i = 0; i < 10; ++i)
        queue.addTask([&] { ++done; });

    std::vector<Zarovia::Testing::LogLine> messages;
    Result                                 result = Result::NoTaskExecuted;
    {
        // The lines are fetched while the capture still exists; result and messages live outside
        // the block so that they can be checked after it.
        Zarovia::Testing::LogCapture capture(5);
        result   = executor.execQueue(queue);
        messages = capture.lines();
    }
    // Two workers may log the failures in either order.
    std::sort(messages.begin(), messages.end());

    EXPECT_EQ(result, Result::TasksExecuted);
    EXPECT_EQ(done, 10);
    EXPECT_EQ(
        messages, (std::vector<Zarovia::Testing::LogLine>{{3, "Task failed: disk on fire"}, {3, "Task failed: unknown error"}}));
}

TEST(ParallelExecutor, AbortFromAnotherThreadWaitsForTheRunAndKeepsTheRest)
{
    TaskQueue         queue;
    auto              executor = std::make_unique<ParallelExecutor>(1);
    Gate              started, release;
    std::atomic<bool> firstFinished{false};
    std::atomic<int>  done{0};
    // This job holds the only worker until release opens, so the 20 jobs behind it cannot start
    // before then.
    queue.addTask([&] {
        started.open();
        release.wait();
        firstFinished = true;
        ++done;
    });
    for (int i = 0; i < 20; ++i)
        queue.addTask([&] { ++done; });

    Result      result = Result::NoTaskExecuted;
    // result is a plain variable written by this thread, so it may be read only after the join.
    std::thread runner([&] { result = executor->execQueue(queue); });
    ASSERT_TRUE(started.wait());

    std::atomic<bool> aborting{false};
    std::thread       aborter([&] {
        aborting = true;
        executor->abort();
        // The running job is not interrupted; abort returns after it.
        EXPECT_TRUE(firstFinished);
    });
    // The flag is set just before the abort call, so the job may be released slightly before abort
    // takes effect and some of the 20 jobs may still run.
    while (!aborting)
        std::this_thread::yield();
    release.open();
    aborter.join();
    runner.join();

    EXPECT_EQ(result, Result::TasksExecuted);
    // Each job has either run or is still queued, 1 + 20 = 21, whatever the moment at which the
    // abort took effect.
    EXPECT_EQ(done + queue.queueSize(), 21u);

    // An aborted executor stays aborted.
    const size_t left = queue.queueSize();
    queue.addTask([&] { ++done; });
    EXPECT_EQ(executor->execQueue(queue), Result::NoTaskExecuted);
    EXPECT_EQ(queue.queueSize(), left + 1);
    // Destroying an aborted executor must also complete while jobs are still queued.
    executor.reset();
}

TEST(ParallelExecutor, AbortedBeforeRunLeavesQueueUntouched)
{
    TaskQueue        queue;
    ParallelExecutor executor(4);
    bool             ran = false;
    queue.addTask([&] { ran = true; });
    // The abort comes with no run in progress and must be remembered for the next one.
    executor.abort();
    EXPECT_EQ(executor.execQueue(queue), Result::NoTaskExecuted);
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue.queueSize(), 1u);
}
