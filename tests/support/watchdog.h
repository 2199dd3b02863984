// watchdog.h - a time limit for a threaded test: a test that deadlocks
// fails with a message naming it, instead of hanging until CTest's
// time-out.  The limit is generous (sanitizer builds on a loaded machine
// are slow); it only catches a test that never finishes.
#ifndef VURI_TESTS_WATCHDOG_H
#define VURI_TESTS_WATCHDOG_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vuri_test {

class Watchdog {
 public:
  explicit Watchdog(int seconds = 60) {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    name_ = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "?";
    thread_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> l(m_);
      if (!cv_.wait_for(l, std::chrono::seconds(seconds), [this] { return done_; })) {
        fprintf(stderr, "watchdog: %s did not finish within %d s (deadlock?)\n", name_.c_str(), seconds);
        fflush(stderr);
        abort();
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> l(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog &) = delete;
  Watchdog &operator=(const Watchdog &) = delete;

 private:
  std::string name_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_WATCHDOG_H
