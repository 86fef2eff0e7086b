// The whole program as a callable unit: console input, console output and settings in,
// exit status out. main() only wires it to the process's standard streams.
#pragma once

#include <iosfwd>
#include <span>

#include "dialogue/settings.h"

namespace endow::results {
class OutputFile;
class Sink;
}

namespace endow {

// Exit statuses besides 0 (the stop), 1 (an input error) and 2 (a usage error): an output
// that could not be written, and an interruption (128 + the signal's number).
inline constexpr int kOutputFailure = 3;
inline constexpr int kInterrupted = 128;

// Runs one session. Returns 0 after the stop task, 1 after an input or arithmetic error.
// With a save file, every line the session accepts is also written there, as typed.
// Every record of results goes to the sinks, and each is finished at the end of the run;
// then the save file is committed.
//
// A write to the console, the save file or a sink that fails ends the run with status
// kOutputFailure and one message on err naming the file and the cause; no file of the run
// is committed after it (their temporary files go when their owners are destroyed).
// A signal (settings.stop) or a closed pipe (EPIPE) ends it with 128 + the signal's
// number: the console is flushed, the sinks are told the run was interrupted and are
// finished, and the save file is committed, each holding what was reported before.
// Progress, when settings.progress asks for it, goes to err; without err there is none.
int run(std::istream& in, std::ostream& out, const Settings& settings,
        results::OutputFile* save = nullptr, std::span<results::Sink* const> sinks = {},
        std::ostream* err = nullptr);

}  // namespace endow
