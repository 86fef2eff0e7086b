// Console entry point: the program itself lives in endow::main_program. Its console is the
// process's standard input and output through stream buffers of their own, so that a
// signal ends a read that waits for the terminal and a failed write keeps its cause.
#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "console/fd_stream.h"
#include "dialogue/command_line.h"
#include "dialogue/interrupt.h"

int main(int argc, char** argv) {
  // Large buffers (a simulation's windows, a grid's arrays, some hundreds of KiB and more)
  // are mapped on their own and given back to the system when freed, whichever thread's
  // heap they came from: a fixed threshold, where glibc's own would rise after the first
  // such buffer is freed and later ones would stay resident, one set per heap. Each thread
  // keeps its heap for the many small blocks of a report's section drawn on it.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  std::ios::sync_with_stdio(false);
  endow::install_stop_handlers();
  const std::atomic<int>* stop = &endow::stop_flag();
  endow::FdInBuf input(STDIN_FILENO, stop);
  endow::FdOutBuf output(STDOUT_FILENO, stop);
  std::istream in(&input);
  std::ostream out(&output);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  endow::Settings settings = endow::settings_from_environment();
  settings.terminal = isatty(STDIN_FILENO) == 1;
  settings.stop = stop;
  return endow::main_program(args, settings, in, out, std::cerr);
}
