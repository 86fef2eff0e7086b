// The records of the results, made from the program state: a factor's law in its own units,
// moments with their shape statistics, a simulated table with its intervals.
#include <cmath>

#include "dialogue/program.h"
#include "laws/facqnt.h"
#include "laws/lawmod.h"
#include "laws/trnqnt.h"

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
results::Factor Program::factor_record(int k, int size_class, bool class_sum,
                                       bool with_fitted) const {
  const FACTOR& f = st_.factor[k - 1];
  results::Factor r;
  r.region = region_id();
  r.input = results::kInputs[k - 1];
  r.label = std::string(f.LABEL);
  r.size_class = size_class;
  r.class_sum = class_sum;
  r.lower_level = f.FPL;
  r.upper_level = f.FPU;
  r.x_lower = f.X1;
  r.mode = f.MODE;
  r.x_upper = f.X2;
  if (size_class > 0) r.class_limits = {st_.CLO[size_class - 1], st_.CHI[size_class - 1]};
  r.mean = f.FMEAN;
  r.cv = f.CVAR;
  r.skewness = f.SKEW;
  r.kurtosis = f.KURT;
  const double S = f.SCALE;
  switch (f.FLAW.LTYPE) {
    case 0:
      r.law = results::Law::normal;
      r.mu = S * f.FLAW.XMU;
      r.sigma = S * f.FLAW.SIGMA;
      break;
    case 1:
    case -1:
      r.law = f.FLAW.LTYPE == 1 ? results::Law::lognormal : results::Law::reflected_lognormal;
      r.mu = f.FLAW.XMU + std::log(S);
      r.sigma = f.FLAW.SIGMA;
      r.tau = S * f.FLAW.TAU;
      break;
    default:
      if (f.pooled()) {
        r.law = results::Law::pool;
        r.pooled = true;
        r.pool = f.POOL;
      } else {
        r.law = f.CLASSES.empty() ? results::Law::constant : results::Law::sum_of_classes;
        r.mu = f.CLASSES.empty() ? f.FMEAN : 0.0;
      }
      break;
  }
  if (with_fitted && f.FLAW.LTYPE >= -1 && f.FLAW.LTYPE <= 1) r.fitted = fitted_values(f);
  r.truncated = f.ISHOWN == 1;
  r.truncation_applied = f.ITRC == 1;
  if (r.truncated) {
    r.trunc_low = f.XLO * S;
    r.trunc_high = f.XHI * S;
  }
  return r;
}

// The fitted law's own values at the levels it was fitted at and its mode, after the
// truncation the entry applied, in the factor's units: what the law says of the points it
// was given. A truncation moves a point when the truncated law's value there differs from
// the point by more than 10 % of it.
results::Factor::Fitted Program::fitted_values(const FACTOR& f) {
  const bool truncated = f.ITRC == 1;
  const double S = f.SCALE;
  results::Factor::Fitted v;
  v.x_lower = S * TRNQNT(f.FLAW, truncated, f.XLO, f.XHI, f.FPL * 0.01);
  v.mode = S * LAWMOD(f.FLAW, truncated, f.XLO, f.XHI);
  v.x_upper = S * TRNQNT(f.FLAW, truncated, f.XLO, f.XHI, f.FPU * 0.01);
  const auto moved = [](double fitted, double entered) {
    return std::fabs(fitted - entered) > 0.1 * std::fabs(entered);
  };
  v.moves = {truncated && moved(v.x_lower, f.X1), truncated && moved(v.mode, f.MODE),
             truncated && moved(v.x_upper, f.X2)};
  v.truncation_moves = v.moves[0] || v.moves[1] || v.moves[2];
  return v;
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
  if (sim.log_density) {
    r.log_density = results::LogDensity{sim.log_density->low, sim.log_density->width,
                                        sim.log_density->density};
  }
  return r;
}

// The record of an entry is also kept as an entry in force of its factor: a factor itself,
// or the first of its size classes, begins a new entry; the other classes and their sum
// belong to it.
//
// The records of a pooled task (each assessor's entry and the pool) are one entry: the first
// of them begins it.
void Program::emit_factor(int k, int size_class, bool class_sum, double PNEG, bool out_of_range) {
  // The fitted values are shown by the files' writers only, not on the console.
  results::Factor r = factor_record(k, size_class, class_sum, writers_.size() > 1);
  if (PNEG >= 0.0) r.prob_negative = PNEG;
  r.out_of_range = out_of_range;
  std::vector<results::Factor>& entry = st_.ENTRIES[k - 1];
  bool begins = size_class <= 1 && !class_sum;
  if (pooled_task_ != nullptr) {
    if (!r.pooled) r.assessor = pooled_task_->assessor;
    pooled_task_->records = pooled_task_->records + 1;
    begins = !pooled_task_->begun;
    pooled_task_->begun = true;
  }
  // The law of each assessor's entry and of the pool, as a curve for the page to draw: the
  // factor itself or the sum of its classes, which is what the pool takes.
  if (pooled_task_ != nullptr && size_class == 0) {
    const FACTOR& f = st_.factor[k - 1];
    const SIMFAC law = f.simfac();
    for (const double p : results::kCurveLevels) r.curve.push_back(FACQNT(law, p));
    if (!r.pooled) r.mode_level = FACCDF(law, f.MODE);
  }
  if (begins) {
    entry.clear();
    st_.NENTRY = st_.NENTRY + 1;
  }
  r.entry = st_.NENTRY;
  entry.push_back(r);
  for (results::Sink* writer : writers_) writer->factor(r);
}

}  // namespace endow
