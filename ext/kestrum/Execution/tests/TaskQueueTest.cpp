/*
 * Checks TaskQueue from a single thread: jobs run in the order they were added, execOne tells
 * whether it ran one, and handlers hear of state changes and taken jobs. Recorder turns the
 * callbacks into strings in one list, so a single comparison covers both their order and their
 * number.
 */
#include "TaskQueue.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Kestrum;

namespace {

struct Recorder : ITaskQueueEventHandler {
    std::vector<std::string> events;
    void onQueueStateChanged(bool hasTasks) override { events.push_back(hasTasks ? "state:true" : "state:false"); }
    void onTaskTaken() override { events.push_back("taken"); }
};

using Events = std::vector<std::string>;

}

TEST(TaskQueue, ReportsStateChangesOnlyWhenTheyHappen)
{
    TaskQueue queue;
    Recorder  rec;
    queue.registerHandler(&rec);

    // A new queue already counts as empty, so this failed attempt is no change and reports
    // nothing.
    EXPECT_FALSE(queue.execOne());
    EXPECT_EQ(rec.events, Events{});

    std::vector<int> order;
    queue.addTask([&] { order.push_back(1); });
    queue.addTask([&] { order.push_back(2); });
    EXPECT_EQ(queue.queueSize(), 2u);
    EXPECT_TRUE(queue.execOne());
    EXPECT_TRUE(queue.execOne());
    EXPECT_FALSE(queue.execOne());
    EXPECT_FALSE(queue.execOne());
    // The second addition is silent because the state is already true. Taking the last job reports
    // only "taken"; "state:false" comes with the first failed execOne, and the next failure is
    // silent again.
    EXPECT_EQ(rec.events, (Events{"state:true", "taken", "taken", "state:false"}));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // The next addition after an empty find reports again.
    queue.addTask([] {});
    EXPECT_EQ(rec.events.back(), "state:true");
}

TEST(TaskQueue, HandlersRegisterOnceAndUnknownUnregisterIsIgnored)
{
    TaskQueue queue;
    Recorder  a, b, stranger;
    queue.registerHandler(&a);
    queue.registerHandler(&a);
    queue.registerHandler(&b);
    queue.unregisterHandler(&stranger);
    queue.addTask([] {});
    EXPECT_EQ(a.events, Events{"state:true"});
    EXPECT_EQ(b.events, Events{"state:true"});

    // From here on the list of b must stay frozen while a goes on receiving events.
    queue.unregisterHandler(&b);
    queue.execOne();
    EXPECT_EQ(a.events, (Events{"state:true", "taken"}));
    EXPECT_EQ(b.events, Events{"state:true"});
}

TEST(TaskQueue, RunningJobNoLongerCountsAndMayAddJobs)
{
    TaskQueue queue;
    // Starts at a value that the check for 0 rejects, so a job that never wrote it would be
    // noticed.
    size_t    sizeSeenByJob = 99;
    bool      childRan      = false;
    queue.addTask([&] {
        // The job calls back into the queue, which would deadlock if execOne held an ordinary
        // mutex while running it.
        sizeSeenByJob = queue.queueSize();
        queue.addTask([&] { childRan = true; });
    });
    ASSERT_TRUE(queue.execOne());
    EXPECT_EQ(sizeSeenByJob, 0u);
    EXPECT_EQ(queue.queueSize(), 1u);
    EXPECT_FALSE(childRan);
    ASSERT_TRUE(queue.execOne());
    EXPECT_TRUE(childRan);
}

TEST(TaskQueue, ErrorOfAJobReachesTheCallerAfterTheJobLeftTheQueue)
{
    TaskQueue queue;
    queue.addTask([] { throw std::runtime_error("boom"); });
    // An empty function is accepted here and throws std::bad_function_call only when it is called.
    queue.addTask({});
    EXPECT_THROW(queue.execOne(), std::runtime_error);
    EXPECT_EQ(queue.queueSize(), 1u);
    EXPECT_THROW(queue.execOne(), std::bad_function_call);
    EXPECT_EQ(queue.queueSize(), 0u);
    // The mutex was released: the queue still works.
    EXPECT_FALSE(queue.execOne());
}

TEST(TaskQueue, DestroyingDiscardsJobsWithoutRunningThem)
{
    bool     ran = false;
    Recorder rec;
    {
        // The inner scope destroys the queue with two jobs pending, while ran and rec live on to
        // be checked.
        TaskQueue queue;
        queue.registerHandler(&rec);
        queue.addTask([&] { ran = true; });
        queue.addTask([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(rec.events, Events{"state:true"});
}
