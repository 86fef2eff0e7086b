// Bracketing search in an ascending table of cumulative values, starting from a guess
// (the interval found for the previous, smaller probability).
#pragma once

#include <cstdint>
#include <span>

namespace endow {

// With NTAB = PTAB.size() and 1-based intervals: J with PTAB(J) <= PV <= PTAB(J + 1),
// 1 <= J <= NTAB - 1, searched by bisection from JG (a JG outside 1..NTAB-1 starts in the
// middle); JG is updated as the search goes. 0 when PV < PTAB(1), NTAB when
// PV > PTAB(NTAB). -40 or -50 when the search range runs empty, which only values that are
// not numbers cause; -40 also for a table of fewer than 2 entries.
int32_t IBRACK(double PV, int32_t& JG, std::span<const double> PTAB);

}  // namespace endow
