// The whole program as a callable unit: console input, console output and settings in,
// exit status out. main() only wires it to the process's standard streams.
#pragma once

#include <iosfwd>
#include <span>

#include "dialogue/settings.h"

namespace endow::results {
class Sink;
}

namespace endow {

// Runs one session. Returns 0 after the stop task, 1 after an input or arithmetic error.
// With a save stream, every line the session accepts is also written there, as typed.
// Every record of results goes to the sinks, and each is finished at the end of the run.
// Progress, when settings.progress asks for it, goes to err; without err there is none.
int run(std::istream& in, std::ostream& out, const Settings& settings,
        std::ostream* save = nullptr, std::span<results::Sink* const> sinks = {},
        std::ostream* err = nullptr);

}  // namespace endow
