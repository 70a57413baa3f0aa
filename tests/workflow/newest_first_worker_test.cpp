/*
 * Tests that jobs submitted while one job runs wait in a bounded queue, are started newest first,
 * and that waiting jobs dropped by overflow or by GiveUpWaiting get their second callback instead
 * of running. Each test blocks the first job on a promise pair (busy, then release), so every
 * later submission stays queued until the test lets go.
 */
#include "workflow/newest_first_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace pictrove {
namespace {

TEST(NewestFirstWorker, RunsTheNewestFirstAndGivesUpTheOldest) {
  std::mutex mutex;
  std::vector<int> ran;
  std::vector<int> givenUp;
  std::promise<void> release;
  std::promise<void> busy;
  std::promise<void> lastDone;
  {
    NewestFirstWorker worker(3);
    // The first job holds the thread until the others wait.
    worker.Submit([&] {
      busy.set_value();
      release.get_future().wait();
    });
    busy.get_future().wait();
    for (int job = 1; job <= 5; ++job) {
      worker.Submit(
          [&, job] {
            const std::lock_guard lock(mutex);
            ran.push_back(job);
            if (job == 3) lastDone.set_value();
          },
          [&, job] { givenUp.push_back(job); });
    }
    // Capacity 3 with five waiting jobs keeps 3, 4 and 5; the two oldest are dropped in submission
    // order.
    EXPECT_EQ(givenUp, (std::vector<int>{1, 2}));  // told at once, on this thread
    release.set_value();
    // Job 3 is the oldest survivor, so under newest-first it runs last.
    lastDone.get_future().wait();
  }
  EXPECT_EQ(ran, (std::vector<int>{5, 4, 3}));
}

TEST(NewestFirstWorker, GivingUpTellsEveryWaitingJob) {
  std::promise<void> release;
  std::promise<void> busy;
  std::vector<int> givenUp;
  bool ranLater = false;
  NewestFirstWorker worker(8);
  worker.Submit([&] {
    busy.set_value();
    release.get_future().wait();
  });
  busy.get_future().wait();
  worker.Submit([&] { ranLater = true; }, [&] { givenUp.push_back(1); });
  worker.Submit([&] { ranLater = true; }, [&] { givenUp.push_back(2); });
  worker.GiveUpWaiting();
  EXPECT_EQ(givenUp, (std::vector<int>{1, 2}));
  release.set_value();
  std::promise<void> done;
  // The worker runs jobs newest first, so this job's completion shows the two given-up jobs never
  // ran.
  worker.Submit([&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_FALSE(ranLater);
}

// Held, the worker takes jobs in but starts none (the one running runs on) until resumed.
TEST(NewestFirstWorker, HeldStartsNoJobUntilResumed) {
  std::promise<void> release;
  std::promise<void> busy;
  std::atomic<bool> ran = false;
  std::promise<void> done;
  NewestFirstWorker worker(8);
  worker.Submit([&] {
    busy.set_value();
    release.get_future().wait();
  });
  busy.get_future().wait();
  worker.Hold();
  worker.Submit([&] {
    ran = true;
    done.set_value();
  });
  release.set_value();
  // Gives the worker time to start the held job if holding failed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran);
  worker.Resume();
  done.get_future().wait();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace pictrove
