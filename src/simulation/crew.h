// The threads of a simulation: a crew started once, whose members take the tasks of each
// job from one shared counter, and the number of threads a request comes to.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace endow {

// A crew of threads, started once and kept for as many jobs as its owner runs on it (one
// simulation, or a whole session): the calling thread is thread 0, the others wait for each
// job, take its tasks in order as they become free from one shared counter, and report
// when they have run out of them. Jobs run one at a time, each from the thread that made
// the crew. A simulation runs a few jobs in quick succession (its rounds, the narrowings
// between them, the final selection), so a helper that has finished one watches for the
// next for a while (kSpin polls, some tens of microseconds) before it sleeps on a futex,
// and the caller watches for the last helper to finish the same way: waking 14 sleeping
// threads for every job would cost a tenth of a millisecond each time. Between the
// simulations of a session, the helpers sleep. The helpers block every signal, so that a
// signal sent to the process reaches the thread that owns the run (and interrupts its
// read of the terminal) even while a crew kept for the session waits between jobs.
class Crew {
 public:
  explicit Crew(unsigned threads) : threads_(std::max(1u, threads)) {
    helpers_.reserve(threads_ - 1);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);  // the helpers start with this mask
    for (unsigned t = 1; t < threads_; ++t) {
      helpers_.emplace_back([this, t] {
        std::uint64_t seen = 0;
        for (;;) {
          seen = await_change(generation_, seen);
          if (stop_) return;
          work(t);
          if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
        }
      });
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~Crew() {
    stop_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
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
      busy_.store(threads_ - 1, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_release);  // publishes the job
      generation_.notify_all();
      work(0);
      await_value(busy_, 0u);  // every helper has left the job: none reads it any more
    } else {
      work(0);
    }
  }

 private:
  static constexpr int kSpin = 4096;

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  // Watches `a` until it is other than `old`, polling kSpin times before it sleeps; returns
  // its value then.
  template <class T>
  static T await_change(const std::atomic<T>& a, T old) {
    for (int i = 0; i < kSpin; ++i) {
      const T v = a.load(std::memory_order_acquire);
      if (v != old) return v;
      pause();
    }
    for (;;) {
      const T v = a.load(std::memory_order_acquire);
      if (v != old) return v;
      a.wait(old, std::memory_order_acquire);
    }
  }
  // Watches `a` until it is `want`, the same way.
  template <class T>
  static T await_value(const std::atomic<T>& a, T want) {
    for (int i = 0; i < kSpin; ++i) {
      if (a.load(std::memory_order_acquire) == want) return want;
      pause();
    }
    for (;;) {
      const T v = a.load(std::memory_order_acquire);
      if (v == want) return want;
      a.wait(v, std::memory_order_acquire);
    }
  }

  void work(unsigned t) {
    for (std::uint64_t task; (task = next_.fetch_add(1, std::memory_order_relaxed)) < tasks_;) {
      (*job_)(t, task);
    }
  }

  unsigned threads_;
  std::uint64_t tasks_ = 0;
  const std::function<void(unsigned, std::uint64_t)>* job_ = nullptr;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> generation_{0};  // the jobs published so far
  std::atomic<unsigned> busy_{0};             // helpers not yet done with the current job
  bool stop_ = false;
  // Last, so that they are joined (by their destructors) before the state above goes.
  std::vector<std::jthread> helpers_;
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

// The crew of a run, started when first asked for: a session that simulates nothing and
// writes no files starts no threads.
class LazyCrew {
 public:
  explicit LazyCrew(unsigned threads) : threads_(threads) {}
  unsigned threads() const { return threads_; }
  Crew& get() {
    if (!crew_) crew_.emplace(threads_);
    return *crew_;
  }

 private:
  unsigned threads_;
  std::optional<Crew> crew_;
};

// More threads than 64 or the hardware's, whichever is more, would only take memory.
inline unsigned thread_count(unsigned asked) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  if (asked == 0) return hardware;
  return std::min(asked, std::max(64u, hardware));
}

}  // namespace endow
