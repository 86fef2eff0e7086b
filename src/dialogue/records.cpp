// The records of the results, made from the program state: a factor's law in its own units,
// moments with their shape statistics, a simulated table with its intervals.
#include <cmath>

#include "dialogue/program.h"

namespace endow {

results::RegionId Program::region_id(int region) const {
  results::RegionId id;
  id.number = region;
  if (region >= 1 && region <= st_.NREG) {
    std::string_view name = st_.RNAME[region - 1];
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    id.name = std::string(name);
  }
  return id;
}

// The law of the factor over its scale S, brought to the factor's own units:
// X = S TAU +- exp(XMU + ln S + SIGMA Z), or X = S XMU + S SIGMA Z.
results::Factor Program::factor_record(const FACTOR& f, int size_class, bool class_sum) const {
  results::Factor r;
  r.region = region_id();
  r.label = std::string(f.LABEL);
  r.size_class = size_class;
  r.class_sum = class_sum;
  r.lower_level = f.FPL;
  r.upper_level = f.FPU;
  r.x_lower = f.X1;
  r.mode = f.MODE;
  r.x_upper = f.X2;
  r.mean = f.FMEAN;
  r.cv = f.CVAR;
  r.skewness = f.SKEW;
  r.kurtosis = f.KURT;
  const double S = f.SCALE;
  switch (f.FLAW.LTYPE) {
    case 0:
      r.law = "normal";
      r.mu = S * f.FLAW.XMU;
      r.sigma = S * f.FLAW.SIGMA;
      break;
    case 1:
    case -1:
      r.law = f.FLAW.LTYPE == 1 ? "lognormal" : "reflected lognormal";
      r.mu = f.FLAW.XMU + std::log(S);
      r.sigma = f.FLAW.SIGMA;
      r.tau = S * f.FLAW.TAU;
      break;
    default:
      r.law = f.CLASSES.empty() ? "constant" : "sum of size classes";
      r.mu = f.CLASSES.empty() ? f.FMEAN : 0.0;
      break;
  }
  r.truncated = f.ISHOWN == 1;
  r.truncation_applied = f.ITRC == 1;
  if (r.truncated) {
    r.trunc_low = f.XLO * S;
    r.trunc_high = f.XHI * S;
  }
  return r;
}

results::Moments Program::moments_record(const MOMENTS& m, const Shape& shape) {
  return results::Moments{m.MEAN, m.VAR, m.MU3, m.MU4, shape.CVAR, shape.SKEW, shape.KURT};
}

results::Simulated Program::simulated_record(const SimulatedPercentiles& sim) const {
  results::Simulated r;
  r.trials = settings_.trials;
  r.x = sim.XPCT;
  r.low = sim.XLOW;
  r.high = sim.XHIGH;
  return r;
}

// After the lines that show an entered factor: its record goes to every writer. PNEG is the
// probability of a negative value when its warning was shown, else negative.
void Program::emit_factor(const FACTOR& f, int size_class, bool class_sum, double PNEG) {
  if (sinks_.empty()) return;
  results::Factor r = factor_record(f, size_class, class_sum);
  if (PNEG >= 0.0) r.prob_negative = PNEG;
  for (results::Sink* sink : sinks_) sink->factor(r);
}

}  // namespace endow
