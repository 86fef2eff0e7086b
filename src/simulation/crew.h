// The threads of a simulation: a crew started once, whose members take the tasks of each
// job from one shared counter, and the number of threads a request comes to.
#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace endow {

// The threads of one simulation, started once: the calling thread is thread 0, the others
// wait at a barrier for each job, take its tasks in order as they become free, and meet at
// the barrier again when the job is done.
class Crew {
 public:
  explicit Crew(unsigned threads) : threads_(threads), barrier_(threads) {
    helpers_.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
      helpers_.emplace_back([this, t] {
        for (;;) {
          barrier_.arrive_and_wait();
          if (stop_) return;
          work(t);
          barrier_.arrive_and_wait();
        }
      });
    }
  }
  ~Crew() {
    stop_ = true;
    if (threads_ > 1) barrier_.arrive_and_wait();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  unsigned threads() const { return threads_; }

  // Runs job(thread, task) for every task < tasks; returns when all are done.
  void run(std::uint64_t tasks, const std::function<void(unsigned, std::uint64_t)>& job) {
    tasks_ = tasks;
    job_ = &job;
    next_.store(0, std::memory_order_relaxed);
    if (threads_ > 1 && tasks > 1) {
      barrier_.arrive_and_wait();
      work(0);
      barrier_.arrive_and_wait();
    } else {
      work(0);
    }
  }

 private:
  void work(unsigned t) {
    for (std::uint64_t task; (task = next_.fetch_add(1, std::memory_order_relaxed)) < tasks_;) {
      (*job_)(t, task);
    }
  }

  unsigned threads_;
  std::barrier<> barrier_;
  std::vector<std::jthread> helpers_;
  std::uint64_t tasks_ = 0;
  const std::function<void(unsigned, std::uint64_t)>* job_ = nullptr;
  std::atomic<std::uint64_t> next_{0};
  bool stop_ = false;
};

// More threads than 64 or the hardware's, whichever is more, would only take memory.
inline unsigned thread_count(unsigned asked) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  if (asked == 0) return hardware;
  return std::min(asked, std::max(64u, hardware));
}

}  // namespace endow
