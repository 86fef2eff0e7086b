// The signals that end a run cleanly: SIGINT, SIGTERM, SIGHUP and SIGPIPE. Their handler
// only records the first signal's number in the stop flag (a lock-free atomic, which a
// handler may store to); the console notices it at its next read or record and the
// simulation between its blocks, and the run then ends as an interrupted one. The handler
// is installed without SA_RESTART, so that a read that waits for the terminal returns.
// SIGXFSZ is ignored: a file grown past the limit of `ulimit -f` fails its write (EFBIG),
// which the program reports, instead of killing the program with its files half written.
#pragma once

#include <atomic>
#include <string>

namespace endow {

// The process's stop flag: 0, or the number of the first signal that asked the run to end.
std::atomic<int>& stop_flag();

// Installs the handler of the four signals (not of one the process was started with
// ignored), and ignores SIGXFSZ.
void install_stop_handlers();

// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE", else "signal N".
std::string signal_name(int signal);

}  // namespace endow
