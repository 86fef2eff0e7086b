// Tasks A F T G P: the three points of a factor are fitted by a normal or lognormal law
// (truncated when the switch is on), the factor's moments are stored and shown. The tonnage
// may be built from deposit size classes whose moments are summed and refitted.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "console/console.h"
#include "dialogue/program.h"
#include "laws/cdf.h"
#include "laws/facqnt.h"
#include "laws/fit.h"
#include "laws/law.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "moments/moments.h"
#include "moments/pool.h"
#include "pearson/pearson.h"

namespace endow {


namespace {

const Layout kClassCount{R"~(/ " ENTER NUMBER OF DEPOSIT SIZE CLASSES ? ")~"};
const Layout kI2{"I2"};
const Layout kTooManyClasses{R"~(/ " ERROR : NO MORE THAN 20 SIZE CLASSES")~"};
const Layout kClassLimits{R"~(/ " ENTER LOWER AND UPPER LIMIT OF SIZE CLASS " I2)~"};
const Layout kPointsPrompt{R"~(/ " ENTER X(" F4.1 "), MODE AND X(" F4.1 ") FOR " A9)~"};
const Layout kNotBelow{R"~(" ERROR : X(" F4.1 ") MUST BE LESS THAN X(" F4.1 ")" /)~"};
const Layout kCannotFit{R"~(" ERROR : CANNOT BE FIT BY LOGNORMAL OR NORMAL" /)~"};
const Layout kAssumedConstant{R"~(1X A9 " IS ASSUMED CONSTANT :")~"};
const Layout kZeroLimit{R"~(" WARNING : SIZE CLASS " I2 " HAS A ZERO LIMIT - ITS TONNAGE IS 0")~"};

// The levels a class sum is refitted at, whatever levels are in force.
constexpr double kRefitPL = 5.0;
constexpr double kRefitPU = 95.0;
// The range of each factor (area, fraction, tonnage, grade, probability): from 0 to its
// ceiling.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::array<double, kFactors> kRangeCeilings{kInf, 1.0, kInf, 100.0, 1.0};

constexpr double kConstantTolerance = 1e-15;

}  // namespace

void Program::enter_factor(int k) {
  FACTOR& f = st_.factor[k - 1];
  const bool tonnage = (k == 3);
  int32_t NCLS = 1;
  int32_t IDONE = 0;
  int32_t NOCLS = 0;
  double GMEAN = 1.0;
  MOMENTS CLSMOM{0, 0, 0, 0};
  // The laws of the classes as their entries printed them, for a sum that keeps them.
  std::vector<SIMFAC> classes;

  if (tonnage) {
    con_.write(kClassCount);
    con_.read(kI2, {&NCLS});
    if (NCLS == 0) {
      NOCLS = 1;
      NCLS = 1;
    }
    if (NCLS > kMaxClasses) {
      con_.write(kTooManyClasses);
      return;
    }
  }
  if (NCLS >= 1) {
    st_.ESIM_CURRENT = false;
    st_.CURRENT_REPORT = 0;
  }
  // The class sum and the refit only apply to a tonnage with two or more classes.
  const auto summing = [&] { return tonnage && IDONE == 0 && NOCLS == 0 && NCLS != 1; };

  for (int32_t i = 1; i <= NCLS; ++i) {
    if (tonnage && NOCLS == 0) {
      con_.write(kClassLimits, {i});
      con_.read_list({&st_.CLO[i - 1], &st_.CHI[i - 1]});
      const double product = st_.CLO[i - 1] * st_.CHI[i - 1];
      if (product < 0) throw ConsoleError("SQUARE ROOT OF A NEGATIVE CLASS-LIMIT PRODUCT");
      if (product == 0) con_.write(kZeroLimit, {i});
      GMEAN = std::sqrt(product);
    }
    f.FPL = st_.PL;
    f.FPU = st_.PU;
    double C1 = st_.C1, C2 = st_.C2;
    con_.write(kPointsPrompt, {st_.PL, st_.PU, f.LABEL});
    con_.read_list({&f.X1, &f.MODE, &f.X2});
    f.X1 = f.X1 * GMEAN;
    f.MODE = f.MODE * GMEAN;
    f.X2 = f.X2 * GMEAN;
    const std::array<double, 3> entered{f.X1, f.MODE, f.X2};
    f.CLASSES.clear();
    f.no_pool();

    // Kind of factor; the refit of the summed classes comes back here once.
    for (;;) {
      const bool refit = IDONE == 1;
      // The record of a size class names it; a factor of one pass, and the refit, do not.
      const auto class_number = [&] { return summing() ? i : 0; };
      bool constant = false;
      bool keep = false;  // a refit that finds no law keeps the moments of the classes
      LAW law;
      if (std::fabs(f.MODE) + std::fabs(f.X2) < kConstantTolerance) {
        constant = true;
      } else if (std::max(std::fabs(f.X1 - f.MODE), std::fabs(f.X1 - f.X2)) < kConstantTolerance) {
        constant = true;
      } else if (f.X1 >= f.X2) {
        con_.write(kNotBelow, {f.FPL, f.FPU});
        keep = refit;
        constant = !refit;
      } else {
        f.SCALE = std::max({std::fabs(f.X1), std::fabs(f.MODE), std::fabs(f.X2)});
        law = FITLAW(f.X1 / f.SCALE, f.MODE / f.SCALE, f.X2 / f.SCALE, C1, C2);
        if (law.LTYPE > 1) {
          con_.write(kCannotFit);
          keep = refit;
          if (!refit) {
            con_.write(kAssumedConstant, {f.LABEL});
            constant = true;
          }
        }
      }

      if (keep) {
        keep_class_moments(f, CLSMOM, std::move(classes));
        emit_factor(k, 0, true);
        break;
      }
      if (constant) {
        f.FMEAN = f.X1;
        f.NMOM = MOMENTS{1, 0, 0, 0};
        f.SCALE = f.X1;
        f.CVAR = f.SKEW = f.KURT = 0;
        f.MODE = f.X1;
        f.X2 = f.X1;
        f.no_law();
        emit_factor(k, class_number(), refit, -1.0, !refit && out_of_range(k, entered));
        if (!summing()) break;  // this class is finished
        CLSMOM = SUMMO(CLSMOM, MOMENTS{f.FMEAN, 0, 0, 0});
      } else {
        const bool truncated = (st_.ITRUNC == 2 && law.LTYPE != 0);
        double XLO = 0, XHI = 0;
        if (truncated) {
          const Interval in = truncation_interval(law, f.X2 / f.SCALE, f.XMAX / f.SCALE);
          XLO = in.XLO;
          XHI = in.XHI;
          const Truncated t = TRNMOM(law, XLO, XHI);
          f.NMOM = t.M;
          // An interval without probability leaves the moments untruncated.
          f.ITRC = t.PROB > 0.0 ? 1 : 0;
        } else {
          f.NMOM = LAWMOM(law);
          f.ITRC = 0;
        }
        f.FLAW = law;
        f.ISHOWN = truncated ? 1 : 0;
        f.XLO = XLO;
        f.XHI = XHI;
        const Shape shape = SHAPE(f.NMOM);
        f.CVAR = shape.CVAR;
        f.SKEW = shape.SKEW;
        f.KURT = shape.KURT;
        f.FMEAN = f.NMOM.MEAN * f.SCALE;

        if (summing()) {
          // Bring the central moments to the factor's own units before adding the class.
          const double s2 = f.SCALE * f.SCALE;
          const double s3 = s2 * f.SCALE;
          const double s4 = s2 * s2;
          CLSMOM = SUMMO(CLSMOM, MOMENTS{f.FMEAN, f.NMOM.VAR * s2, f.NMOM.MU3 * s3, f.NMOM.MU4 * s4});
        }

        // A law that is not truncated warns of its chance of a negative value.
        double PNEG = -1.0;
        if (!truncated) {
          PNEG = LAWCDF(law, 0.0);
          if (!(PNEG >= 0.005 && law.LTYPE <= 0)) PNEG = -1.0;
        }
        emit_factor(k, class_number(), refit, PNEG, !refit && out_of_range(k, entered));
      }
      if (summing()) classes.push_back(f.simfac());

      // After the last class, replace the sum by the law through its Pearson 5 % point,
      // mode and 95 % point, always taken as 5 % and 95 % points. A sum whose curve cannot
      // be built is refitted at its mean, which makes a finite sum that constant.
      if (!(summing() && i == NCLS)) break;
      PearsonPercentiles pearson;
      PEARPC(CLSMOM.MEAN, CLSMOM.VAR, CLSMOM.MU3, CLSMOM.MU4, pearson);
      if (pearson.IERR == 0) {
        f.X1 = pearson.XPCT[0];
        f.MODE = pearson.XMODE;
        f.X2 = pearson.XPCT[18];
      } else {
        f.X1 = f.MODE = f.X2 = CLSMOM.MEAN;
      }
      IDONE = 1;
      GMEAN = 1.0;
      f.FPL = kRefitPL;
      f.FPU = kRefitPU;
      C1 = ZNORM(kRefitPL * 0.01);
      C2 = ZNORM(kRefitPU * 0.01);
    }
  }
}

// The assessor whose entry is being made, for as long as the scope lasts, whatever ends it.
template <class Task>
class TaskScope {
 public:
  TaskScope(Task*& current, Task& task) : current_(current) { current_ = &task; }
  ~TaskScope() { current_ = nullptr; }
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

 private:
  Task*& current_;
};

const Settings::PooledEntry* Program::pooled_entry(int task) const {
  for (const Settings::PooledEntry& p : settings_.pooled) {
    if (p.task == task && !p.assessors.empty()) return &p;
  }
  return nullptr;
}

// Each assessor's lines are read and fitted as one entry of the factor, from the factor and
// the class limits as they stood before the task, and printed under a head naming the
// assessor. An assessor whose entry leaves no law (a tonnage asked for too many classes,
// or none) is left out of the pool. One law left is the factor as that entry made it; two
// or more are pooled; none leaves the factor as it was.
void Program::enter_pooled(int k, const Settings::PooledEntry& entry) {
  const std::size_t n = entry.assessors.size();
  SIMFAC weights;  // only to normalise the weights as the draw does
  weights.ASSESSORS.resize(n);
  weights.WEIGHTS = entry.weights;
  const std::vector<double> w = FACWTS(weights);
  const FACTOR before = st_.factor[k - 1];
  const auto CLO = st_.CLO;
  const auto CHI = st_.CHI;
  std::vector<FACTOR> laws;
  std::vector<results::Factor::Share> shares;
  for (std::size_t j = 0; j < n; ++j) {
    st_.factor[k - 1] = before;
    st_.CLO = CLO;
    st_.CHI = CHI;
    PooledTask task;
    task.assessor = results::Factor::Share{static_cast<int>(j + 1), entry.assessors[j], w[j]};
    task.begun = !laws.empty();
    const results::AssessorEntry head{results::kInputs[k - 1], std::string(before.LABEL),
                                      static_cast<int>(n), task.assessor};
    for (results::Sink* writer : writers_) writer->assessor(head);
    {
      const TaskScope scope(pooled_task_, task);
      enter_factor(k);
    }
    if (task.records == 0) continue;
    laws.push_back(st_.factor[k - 1]);
    shares.push_back(task.assessor);
  }
  if (laws.empty()) {
    st_.factor[k - 1] = before;
    return;
  }
  if (laws.size() == 1) {
    st_.factor[k - 1] = laws.front();
    return;
  }
  pool_factor(k, std::move(laws), std::move(shares));
}

// The pool of the assessors' laws: its moments are POOLMO of the laws' moments in the
// factor's own units (NMOM times powers of each law's SCALE), divided by powers of the
// pool's SCALE, the largest |SCALE| of its laws; its three values are its own quantiles
// at the levels in force and its median.
void Program::pool_factor(int k, std::vector<FACTOR> laws,
                          std::vector<results::Factor::Share> shares) {
  SIMFAC weights;
  weights.ASSESSORS.resize(shares.size());
  for (const results::Factor::Share& s : shares) weights.WEIGHTS.push_back(s.weight);
  const std::vector<double> w = FACWTS(weights);
  std::vector<MOMENTS> M;
  double S = 0.0;
  for (const FACTOR& a : laws) {
    const double s2 = a.SCALE * a.SCALE;
    const double s3 = s2 * a.SCALE;
    const double s4 = s2 * s2;
    M.push_back(MOMENTS{a.FMEAN, a.NMOM.VAR * s2, a.NMOM.MU3 * s3, a.NMOM.MU4 * s4});
    S = std::max(S, std::fabs(a.SCALE));
  }
  if (!(S > 0.0) || !std::isfinite(S)) S = 1.0;
  const MOMENTS P = POOLMO(w, M);

  FACTOR& f = st_.factor[k - 1];
  f = laws.front();
  f.no_law();
  f.CLASSES.clear();
  f.FPL = st_.PL;
  f.FPU = st_.PU;
  f.SCALE = S;
  f.NMOM = MOMENTS{P.MEAN / S, P.VAR / (S * S), P.MU3 / ((S * S) * S), P.MU4 / ((S * S) * (S * S))};
  f.FMEAN = f.NMOM.MEAN * S;
  const Shape shape = SHAPE(f.NMOM);
  f.CVAR = shape.CVAR;
  f.SKEW = shape.SKEW;
  f.KURT = shape.KURT;
  for (std::size_t j = 0; j < laws.size(); ++j) {
    f.ASSESSORS.push_back(laws[j].simfac());
    shares[j].weight = w[j];
  }
  f.POOL = std::move(shares);
  const SIMFAC pool = f.simfac();
  f.X1 = FACQNT(pool, f.FPL * 0.01);
  f.MODE = FACQNT(pool, 0.5);
  f.X2 = FACQNT(pool, f.FPU * 0.01);

  PooledTask task;
  task.begun = true;
  const TaskScope scope(pooled_task_, task);
  emit_factor(k, 0, false, -1.0, out_of_range(k, {f.X1, f.MODE, f.X2}));
}

// The refit of a class sum found no law: the tonnage keeps the summed moments, normalised
// by the largest of its three Pearson points.
void Program::keep_class_moments(FACTOR& f, const MOMENTS& sum, std::vector<SIMFAC> classes) {
  f.SCALE = std::max({std::fabs(f.X1), std::fabs(f.MODE), std::fabs(f.X2)});
  const double s = f.SCALE;
  f.NMOM = MOMENTS{sum.MEAN / s, sum.VAR / (s * s), sum.MU3 / ((s * s) * s),
                   sum.MU4 / ((s * s) * (s * s))};
  f.FMEAN = f.NMOM.MEAN * s;
  const Shape shape = SHAPE(f.NMOM);
  f.CVAR = shape.CVAR;
  f.SKEW = shape.SKEW;
  f.KURT = shape.KURT;
  f.no_law();
  f.CLASSES = std::move(classes);
}

// Whether the points of factor k as entered, or its mean, lie outside the range the factor
// can take: probabilities and the fraction from 0 to 1, the grade from 0 to 100 per cent,
// area and tonnage not negative. A value that is not a number is not out of range.
bool Program::out_of_range(int k, const std::array<double, 3>& entered) const {
  const FACTOR& f = st_.factor[k - 1];
  const double ceiling = kRangeCeilings[k - 1];
  const auto outside = [&](double x) { return x < 0.0 || x > ceiling; };
  return std::any_of(entered.begin(), entered.end(), outside) || outside(f.FMEAN);
}

}  // namespace endow
