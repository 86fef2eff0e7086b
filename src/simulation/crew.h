// The threads of a simulation: a crew started once, whose members take the tasks of each
// job from one shared counter, and the number of threads a request comes to.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace endow {

// A crew of threads, started once and kept for as many jobs as its owner runs on it (one
// simulation, or a whole session): the calling thread is thread 0, the others wait at a
// barrier for each job, take its tasks in order as they become free, and meet at the
// barrier again when the job is done. Jobs run one at a time, each from the thread that
// made the crew. The helpers block every signal, so that a signal sent to the process
// reaches the thread that owns the run (and interrupts its read of the terminal) even
// while a crew kept for the session waits between jobs.
class Crew {
 public:
  explicit Crew(unsigned threads) : threads_(std::max(1u, threads)), barrier_(threads_) {
    helpers_.reserve(threads_ - 1);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);  // the helpers start with this mask
    for (unsigned t = 1; t < threads_; ++t) {
      helpers_.emplace_back([this, t] {
        for (;;) {
          barrier_.arrive_and_wait();
          if (stop_) return;
          work(t);
          barrier_.arrive_and_wait();
        }
      });
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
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

// The crew a job runs on: the one lent to it, or one of its own with the given threads.
class CrewInUse {
 public:
  CrewInUse(Crew* lent, unsigned threads) : crew_(lent) {
    if (crew_ == nullptr) crew_ = &own_.emplace(threads);
  }
  unsigned threads() const { return crew_->threads(); }
  void run(std::uint64_t tasks, const std::function<void(unsigned, std::uint64_t)>& job) {
    crew_->run(tasks, job);
  }

 private:
  std::optional<Crew> own_;
  Crew* crew_;
};

// More threads than 64 or the hardware's, whichever is more, would only take memory.
inline unsigned thread_count(unsigned asked) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  if (asked == 0) return hardware;
  return std::min(asked, std::max(64u, hardware));
}

}  // namespace endow
