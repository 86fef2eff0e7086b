// Tasks A F T G P: the three points of a factor are fitted by a normal or lognormal law
// (truncated when the switch is on), the factor's moments are stored and shown. The tonnage
// may be built from deposit size classes whose moments are summed and refitted.
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "dialogue/program.h"
#include "laws/cdf.h"
#include "laws/fit.h"
#include "laws/law.h"
#include "laws/law_moments.h"
#include "moments/moments.h"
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
const Layout kConstant{R"~(/ 1X A9 " = " 1P E12.5)~"};
const Layout kFactorBlock{
    R"~(1X 70("-") T29 1X A9 1X /)~"
    R"~( "  X(" F4.1 ") :" 1P E12.5 "  MODE    :" E12.5 "  X(" 0P F4.1 ") :" 1P E12.5 /)~"
    R"~( "  MEAN    :" E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
const Layout kTruncated{R"~(" LOGNORMAL TRUNCATED TO INTERVAL FROM " 1P E12.5 " TO " 1P E12.5)~"};
const Layout kNegative{R"~(" WARNING : PROBABILITY OF NEGATIVE " A9 " IS " F5.3 /)~"};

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
  // The class sum and the refit only apply to a tonnage with two or more classes.
  const auto summing = [&] { return tonnage && IDONE == 0 && NOCLS == 0 && NCLS != 1; };

  for (int32_t i = 1; i <= NCLS; ++i) {
    if (tonnage && NOCLS == 0) {
      con_.write(kClassLimits, {i});
      con_.read_list({&st_.CLO[i - 1], &st_.CHI[i - 1]});
      const double product = st_.CLO[i - 1] * st_.CHI[i - 1];
      if (product < 0) throw ConsoleError("SQUARE ROOT OF A NEGATIVE CLASS-LIMIT PRODUCT");
      GMEAN = std::sqrt(product);
    }
    f.FPL = st_.PL;
    f.FPU = st_.PU;
    con_.write(kPointsPrompt, {st_.PL, st_.PU, f.LABEL});
    con_.read_list({&f.X1, &f.MODE, &f.X2});
    f.X1 = f.X1 * GMEAN;
    f.MODE = f.MODE * GMEAN;
    f.X2 = f.X2 * GMEAN;

    // Kind of factor; the refit of the summed classes comes back here once.
    for (;;) {
      bool constant = false;
      LAW law;
      if (std::fabs(f.MODE) + std::fabs(f.X2) < kConstantTolerance) {
        constant = true;
      } else if (std::max(std::fabs(f.X1 - f.MODE), std::fabs(f.X1 - f.X2)) < kConstantTolerance) {
        constant = true;
      } else if (f.X1 >= f.X2) {
        con_.write(kNotBelow, {st_.PL, st_.PU});
        constant = true;
      } else {
        f.SCALE = std::max({std::fabs(f.X1), std::fabs(f.MODE), std::fabs(f.X2)});
        law = FITLAW(f.X1 / f.SCALE, f.MODE / f.SCALE, f.X2 / f.SCALE, st_.C1, st_.C2);
        if (law.LTYPE > 1) {
          con_.write(kCannotFit);
          con_.write(kAssumedConstant, {f.LABEL});
          constant = true;
        }
      }

      if (constant) {
        f.FMEAN = f.X1;
        f.NMOM = MOMENTS{1, 0, 0, 0};
        f.SCALE = f.X1;
        f.CVAR = f.SKEW = f.KURT = 0;
        f.MODE = f.X1;
        f.X2 = f.X1;
        f.FLAW = LAW{};
        f.ITRC = 0;
        f.XLO = f.XHI = 0;
        con_.write(kConstant, {f.LABEL, f.X1});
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

        con_.write(kFactorBlock, {f.LABEL, st_.PL, f.X1, f.MODE, st_.PU, f.X2, f.FMEAN, f.CVAR,
                                  f.SKEW, f.KURT});
        if (truncated) {
          XLO = XLO * f.SCALE;
          XHI = XHI * f.SCALE;
          con_.write(kTruncated, {XLO, XHI});
        } else {
          const double PNEG = LAWCDF(law, 0.0);
          if (PNEG >= 0.005 && law.LTYPE <= 0) con_.write(kNegative, {f.LABEL, PNEG});
        }
      }

      // After the last class, replace the sum by the law through its Pearson 5 % point,
      // mode and 95 % point.
      if (!(summing() && i == NCLS)) break;
      PearsonPercentiles pearson;
      PEARPC(CLSMOM.MEAN, CLSMOM.VAR, CLSMOM.MU3, CLSMOM.MU4, pearson);
      f.X1 = pearson.XPCT[0];
      f.MODE = pearson.XMODE;
      f.X2 = pearson.XPCT[18];
      IDONE = 1;
      GMEAN = 1.0;
      CLSMOM = MOMENTS{0, 0, 0, 0};
      f.FPL = st_.PL;
      f.FPU = st_.PU;
    }
  }
}

}  // namespace endow
