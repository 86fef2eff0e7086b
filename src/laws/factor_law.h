// A factor's law as its last entry left it: what the simulation draws from and what the
// quantiles of a factor are computed from.
#pragma once

#include <cstdint>
#include <vector>

#include "laws/law.h"

namespace endow {

// The law fitted to the factor's three points divided by SCALE, and the interval that law
// was truncated to, if it was.
//
// A factor that is the sum of several fully dependent parts (a tonnage that keeps the
// moments of its deposit size classes) lists them in PARTS, each a SIMFAC of its own with
// its own SCALE; the factor is then the sum of the parts, all taken at the factor's one
// uniform deviate, and law, ITRC, XLO and XHI are not read.
//
// A factor that is the weighted linear pool of several assessors' laws lists them in
// ASSESSORS with their weights in WEIGHTS (normalised: they sum to 1), each a SIMFAC of its
// own with its own SCALE; the factor is then assessor j's value with probability
// WEIGHTS[j], and law, ITRC, XLO, XHI and PARTS are not read.
struct SIMFAC {
  LAW law;                  // LTYPE 0, 1 or -1; LTYPE 2: the factor is the constant SCALE
  int32_t ITRC = 0;         // 1: a lognormal law conditioned on XLO <= X <= XHI
  double XLO = 0, XHI = 0;  // the interval, in the units of law (the factor over SCALE)
  double SCALE = 1;         // the factor is SCALE times a value of law
  std::vector<SIMFAC> PARTS;  // empty, or the parts whose sum the factor is
  std::vector<double> WEIGHTS;     // empty, or the weights of the assessors pooled
  std::vector<SIMFAC> ASSESSORS;   // empty, or the assessors' laws pooled
};

}  // namespace endow
