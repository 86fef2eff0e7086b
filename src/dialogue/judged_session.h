// A session from a judgements file: the lines a user would type for it, which the ordinary
// dialogue then reads, so that a session from the file prints what the same values typed
// would print.
//
// For each region in the order of its first row: R and the name; for each factor it judges,
// in the dialogue's order A F T G P, a task % with the judgement's levels when they differ
// from those in force, the factor's task letter and, for each assessor in the order of
// their first rows, the lines the task reads for one entry (a tonnage's class count, 0
// without classes, and each class's limits before its points; the three points); then U.
// At the end, S. A region past the 50th is refused as the dialogue refuses it: its R is
// typed, and nothing of it after that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assessment/judgements.h"
#include "dialogue/settings.h"

namespace endow {

struct JudgedSession {
  std::string lines;  // each ended by LF
  // The factor tasks judged by several assessors, in the order of the session's tasks.
  std::vector<Settings::PooledEntry> pooled;
  // The factors a region does not judge, which keep the value in force (as the notes say).
  std::vector<Settings::NotJudged> not_judged;
  // What the user is told on standard error, one line each (without its line end): each
  // factor a region does not judge and the value it keeps, the regions refused.
  std::vector<std::string> notes;
};

// The session of an assessment; `file` names the judgements file in the notes.
JudgedSession judged_session(const assessment::Assessment& a, std::string_view file);

// A number as the session types it: the shortest digits that read back to the same double,
// without an exponent when that takes at most 24 characters, else with an exponent E.
std::string typed_number(double x);

}  // namespace endow
