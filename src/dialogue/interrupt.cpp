#include "dialogue/interrupt.h"

#include <signal.h>

namespace endow {

namespace {

std::atomic<int> flag{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores to it");

extern "C" void on_stop_signal(int signal) {
  int none = 0;
  flag.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

}  // namespace

std::atomic<int>& stop_flag() { return flag; }

void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns EINTR
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A signal the program was started with ignored stays ignored (nohup, a background
    // job); a closed pipe then still shows as EPIPE.
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace endow
