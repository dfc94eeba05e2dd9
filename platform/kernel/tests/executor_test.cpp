// The DPC thread's executor: work runs one piece at a time, on the worker or on a thread that
// runs it in the worker's stead while the worker has nothing to do.
#include "sync_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using velm::kernel::Executor;

// Work on the worker that stays running until released.
struct Blocker {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    void post_to(Executor& e) {
        e.post([this] {
            started.set_value();
            released.wait();
        });
        started.get_future().wait();
    }
};

TEST(Executor, StandInRunsOnlyWhileTheWorkerIsIdleAndNeverBesideOtherWork) {
    Executor executor;
    bool stood_in = false;
    EXPECT_TRUE(executor.run_here_if_idle([&] {
        EXPECT_TRUE(executor.on_worker()) << "the stand-in counts as the worker";
        stood_in = true;
    }));
    EXPECT_TRUE(stood_in);
    EXPECT_FALSE(executor.on_worker());

    Blocker blocker;
    blocker.post_to(executor);
    EXPECT_FALSE(executor.run_here_if_idle([] { ADD_FAILURE() << "ran beside the worker"; }));
    blocker.release.set_value();
    executor.flush();

    // Work posted while a stand-in runs waits for it, and a flush waits for both. The stand-in
    // gives the worker its turns for a while, in which posted work must not start.
    std::atomic<bool> inside{false}, ran_beside{false};
    std::promise<void> entered, posted;
    auto stand_in_work = [&] {
        inside = true;
        entered.set_value();
        posted.get_future().wait();
        for (int i = 0; i < 2000 && !ran_beside; ++i)
            std::this_thread::yield();
        inside = false;
    };
    std::thread stand_in([&] {
        while (!executor.run_here_if_idle(stand_in_work)) // the worker ends its last turn
            std::this_thread::yield();
    });
    entered.get_future().wait();
    bool ran = false;
    executor.post([&] {
        ran_beside = inside.load();
        ran = true;
    });
    posted.set_value();
    executor.flush();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ran_beside) << "posted work ran beside the stand-in";
    stand_in.join();
}

} // namespace
