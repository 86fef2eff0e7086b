#include "results/console_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "moments/rndsig.h"

namespace endow::results {

namespace {

// A factor entry.
const Layout kConstant{R"~(/ 1X A9 " = " 1P E12.5)~"};
const Layout kFactorBlock{
    R"~(1X 70("-") T29 1X A9 1X /)~"
    R"~( "  X(" F4.1 ") :" 1P E12.5 "  MODE    :" E12.5 "  X(" 0P F4.1 ") :" 1P E12.5 /)~"
    R"~( "  MEAN    :" E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
const Layout kTruncated{R"~(" LOGNORMAL TRUNCATED TO INTERVAL FROM " 1P E12.5 " TO " 1P E12.5)~"};
const Layout kNegative{R"~(" WARNING : PROBABILITY OF NEGATIVE " A9 " IS " F5.3 /)~"};
const Layout kKeepsMoments{R"~(1X A9 " KEEPS THE MOMENTS OF ITS SIZE CLASSES")~"};
const Layout kShouldNotBeNegative{R"~(" WARNING : " A9 " SHOULD NOT BE NEGATIVE")~"};
const Layout kShouldBeFraction{R"~(" WARNING : " A9 " SHOULD LIE FROM 0 TO 1")~"};
const Layout kShouldBePercent{R"~(" WARNING : " A9 " SHOULD LIE FROM 0 TO 100")~"};

// The entries of several assessors of one factor: a head before each assessor's entry, and
// after the last the pool of their laws, with the weights of those whose entry gave a law
// (normalised over them) and the pool's own values at the levels, its median and moments.
const Layout kAssessorHead{R"~(/ " ASSESSOR " I2 " OF " I2 " FOR " A9 " : " A20 "  WEIGHT :" F7.4)~"};
const Layout kPoolRule{R"~(/ 1X 70("-") T19 " POOL OF " I2 " ASSESSORS FOR " A9 1X)~"};
const Layout kPoolShare{R"~("  ASSESSOR " I2 " : " A20 "  WEIGHT :" F7.4)~"};
const Layout kPoolBlock{
    R"~( "  X(" F4.1 ") :" 1P E12.5 "  MEDIAN  :" E12.5 "  X(" 0P F4.1 ") :" 1P E12.5 /)~"
    R"~( "  MEAN    :" E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
constexpr std::size_t kNameWidth = 20;

// Task %.
const Layout kLevelsEcho{
    R"~(" LOWER :" F4.1 " % ( C1 :" F6.3 " )  AND  UPPER :" F4.1 " % ( C2:" F6.3 " )")~"};

// A report.
const Layout kSummaryHead{R"~(/ 1X 70("-") T23 " SUMMARY OF INPUT FACTORS " / / 11X 4(2X A9 1X))~"};
const Layout kSummaryTable{
    R"~(/ " LOWER %  :" 4(2X 0P F4.1 6X) / " LOWER X  :" 4(1X 1P E11.4) / /)~"
    R"~( " MODE     :" 4(1X 1P E11.4) / /)~"
    R"~( " UPPER %  :" 4(2X 0P F4.1 6X) / " UPPER X  :" 4(1X 1P E11.4) / /)~"
    R"~( " MEAN     :" 4(1X 1P E11.4) / " CO.VAR'N :" 4(1X 1P E11.4) /)~"
    R"~( " SKEWNESS :" 4(1X 1P E11.4) / " KURTOSIS :" 4(1X 1P E11.4) / /)~"};
const Layout kEndowmentMoments{
    R"~(/ 1X 70("-") T10 " CONDITIONAL ENDOWMENT : U = A * F * T * G / 100 " / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 / /)~"
    R"~( 1X 70("-") T15 " UNCONDITIONAL ENDOWMENT : E(PO) = " 0P F6.4 1X / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
const Layout kTableHead{
    R"~(/ 1X 70("-") T21 " PEARSON PERCENTILES FOR ENDOWMENT " / /)~"
    R"~( T14 "TONS" 2X "PROBABILITY " 12X "TONS" 2X "PROBABILITY" /)~"
    R"~( T14 "U3O8" 2X "COND UNCOND " 12X "U3O8" 2X "COND UNCOND" / 1X)~"};
const Layout kReportRow{R"~(5X E12.5 3X F3.2 2X F5.4 5X E12.5 3X F3.2 2X F5.4)~"};
const Layout kTotalsRow{R"~(5X E12.5 8X F5.4 5X E12.5 8X F5.4)~"};
// Under the rule of a simulated table: the trials, then the head lines of the Pearson table.
const Layout kSimulatedRule{R"~(/ 1X 70("-") T20 " SIMULATED PERCENTILES FOR ENDOWMENT ")~"};
const Layout kTrialsHead{
    R"~(T29 I9 " TRIALS" / /)~"
    R"~( T14 "TONS" 2X "PROBABILITY " 12X "TONS" 2X "PROBABILITY" /)~"
    R"~( T14 "U3O8" 2X "COND UNCOND " 12X "U3O8" 2X "COND UNCOND" / 1X)~"};
const Layout kPearsonOff{
    R"~(/ " WARNING : PEARSON OFF BY OVER 10 % AT " I2 " LEVELS, WORST " F3.2 ":" F8.1 " %")~"};

// The first-order shares of the variance by input, for U and for E side by side; a column
// whose quantity has no variance stays empty and a line under the table says why.
const Layout kSharesRule{R"~(/ 1X 70("-") T18 " FIRST-ORDER SHARES OF THE VARIANCE " /)~"};
const Layout kSharesColumns{R"~(T14 "CONDITIONAL U" 4X "UNCONDITIONAL E" /)~"};
const Layout kSharesRowBoth{R"~(1X A9 ":" T18 F6.4 T36 F6.4)~"};
const Layout kSharesRowU{R"~(1X A9 ":" T18 F6.4)~"};
const Layout kSharesRowE{R"~(1X A9 ":" T36 F6.4)~"};
const Layout kSharesRowNone{R"~(1X A9 ":")~"};
const Layout kNoSharesVariance{R"~(" NO SHARES OF " A1 " : IT HAS NO VARIANCE")~"};
const Layout kNoSharesProbability{R"~(" NO SHARES OF E : PR(OCCUR) IS NOT A PROBABILITY")~"};

// The totals at the stop.
const Layout kTotalsHead{R"~(/ 1X 70("-") T10 " TOTAL UNCONDITIONAL ENDOWMENT FOR " I2 " REGIONS")~"};
const Layout kRegionLine{R"~(1X A20)~"};
const Layout kTotalMoments{
    R"~(/ 1X 70("-") T15 " UNCONDITIONAL ENDOWMENT : E(P0) = 1.0 " 1X / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
const Layout kFullyDependentRule{
    R"~(/ 1X 70("-") T15 " SIMULATED TOTAL, FULLY DEPENDENT REGIONS ")~"};
const Layout kIndependentRule{R"~(/ 1X 70("-") T17 " SIMULATED TOTAL, INDEPENDENT REGIONS ")~"};
const Layout kPairsRule{R"~(/ 1X 70("-") T16 " SIMULATED TOTAL, CORRELATIONS BY PAIRS ")~"};
// Under the rows of every simulated total.
const Layout kZeroAndMean{R"~(" PROBABILITY OF A ZERO TOTAL :" F7.4 "   SIMULATED MEAN :" 1P E12.5)~"};
const Layout kAdjusted{
    R"~(" NOT POSITIVE SEMI-DEFINITE - NEAREST USED, LARGEST CHANGE " F6.4)~"};

// The names of the pairs file that match no region: a line number past 9999 in a wider
// field, and the count of the names not shown.
const Layout kUnmatched{R"~(" WARNING : PAIRS FILE LINE " I4 " NAMES NO REGION : " A20)~"};
const Layout kFarLine{R"~(" WARNING : PAIRS FILE LINE " I10 " NAMES NO REGION : " A20)~"};
const Layout kMore{R"~(" WARNING : PAIRS FILE NAMES NO REGION" I10 " MORE TIMES")~"};

// The rule of a total under one correlation R, 0 < R < 1: R's shortest decimal with at least
// two decimals (0.50, 0.995, 0.004), a shortest E form beyond 24 characters, and the text
// centred as in the rules above, from column 36 - length / 2.
Layout correlation_rule(double R) {
  char buf[400];
  auto end = std::to_chars(buf, buf + sizeof buf, R, std::chars_format::fixed).ptr;
  std::string digits(buf, end);
  if (digits.size() > 24) {
    end = std::to_chars(buf, buf + sizeof buf, R, std::chars_format::scientific).ptr;
    digits.assign(buf, end);
    for (char& c : digits) c = c == 'e' ? 'E' : c;
  } else {
    if (digits.find('.') == std::string::npos) digits += '.';
    digits.resize(std::max(digits.size(), digits.find('.') + 3), '0');
  }
  const std::string text = " SIMULATED TOTAL, CORRELATION " + digits + " ";
  return Layout(R"~(/ 1X 70("-") T)~" + std::to_string(36 - text.size() / 2) + R"~( ")~" + text +
                R"~(")~");
}

constexpr int kLevels = 19;
constexpr int kRows = 10;

// The warning of a factor outside its range: probabilities and the fraction from 0 to 1,
// the grade from 0 to 100 per cent, area and tonnage not negative.
const Layout& range_warning(Input input) {
  switch (input) {
    case Input::fraction:
    case Input::occurrence: return kShouldBeFraction;
    case Input::grade: return kShouldBePercent;
    case Input::area:
    case Input::tonnage: break;
  }
  return kShouldNotBeNegative;
}

}  // namespace

std::string name_field(std::string_view name, std::size_t width) {
  std::size_t n = std::min(name.size(), width);
  // Back to the start of the character that the cut would split (a continuation byte is
  // 10xxxxxx).
  if (n < name.size()) {
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  }
  std::string out(name.substr(0, n));
  out.resize(width, ' ');
  return out;
}

void ConsoleWriter::assessor(const AssessorEntry& a) {
  const std::string name = name_field(a.assessor.name, kNameWidth);
  con_.write(kAssessorHead, {a.assessor.number, a.assessors, std::string_view(a.label),
                             std::string_view(name), a.assessor.weight});
}

void ConsoleWriter::pool(const Factor& f) {
  con_.write(kPoolRule, {static_cast<std::int32_t>(f.pool.size()), std::string_view(f.label)});
  for (const Factor::Share& s : f.pool) {
    const std::string name = name_field(s.name, kNameWidth);
    con_.write(kPoolShare, {s.number, std::string_view(name), s.weight});
  }
  con_.write(kPoolBlock, {f.lower_level, f.x_lower, f.mode, f.upper_level, f.x_upper, f.mean,
                          f.cv, f.skewness, f.kurtosis});
  if (f.out_of_range) con_.write(range_warning(f.input), {std::string_view(f.label)});
}

void ConsoleWriter::factor(const Factor& f) {
  if (f.pooled) {
    pool(f);
    return;
  }
  const std::string_view label = f.label;
  if (f.law == Law::constant) {
    con_.write(kConstant, {label, f.x_lower});
  } else {
    if (f.law == Law::sum_of_classes) con_.write(kKeepsMoments, {label});
    con_.write(kFactorBlock, {label, f.lower_level, f.x_lower, f.mode, f.upper_level, f.x_upper,
                              f.mean, f.cv, f.skewness, f.kurtosis});
    if (f.truncated) {
      con_.write(kTruncated, {f.trunc_low, f.trunc_high});
    } else if (f.prob_negative) {
      con_.write(kNegative, {label, *f.prob_negative});
    }
  }
  if (f.out_of_range) con_.write(range_warning(f.input), {label});
}

void ConsoleWriter::levels(const PercentLevels& l) {
  con_.write(kLevelsEcho, {l.lower, l.c1, l.upper, l.c2});
}

void ConsoleWriter::report(const Report& r) {
  const auto& fa = r.factors;
  con_.write(kSummaryHead, {std::string_view(fa[0].label), std::string_view(fa[1].label),
                            std::string_view(fa[2].label), std::string_view(fa[3].label)});
  {
    auto table = con_.open(kSummaryTable);
    for (int k = 0; k < 4; ++k) table.put(fa[k].lower_level);
    for (int k = 0; k < 4; ++k) table.put(fa[k].x_lower);
    for (int k = 0; k < 4; ++k) table.put(fa[k].mode);
    for (int k = 0; k < 4; ++k) table.put(fa[k].upper_level);
    for (int k = 0; k < 4; ++k) table.put(fa[k].x_upper);
    for (int k = 0; k < 4; ++k) table.put(fa[k].mean);
    for (int k = 0; k < 4; ++k) table.put(fa[k].cv);
    for (int k = 0; k < 4; ++k) table.put(fa[k].skewness);
    for (int k = 0; k < 4; ++k) table.put(fa[k].kurtosis);
    table.close();
  }
  const Moments& u = r.conditional;
  const Moments& e = r.unconditional;
  con_.write(kEndowmentMoments, {u.mean, u.cv, u.skewness, u.kurtosis, r.po, e.mean, e.cv,
                                 e.skewness, e.kurtosis});
  con_.write(kTableHead);
  // A region's tables are printed to 5 significant digits.
  const auto printed = [](const Levels& x) {
    Levels out{};
    for (std::size_t j = 0; j < x.size(); ++j) out[j] = RNDSIG(x[j], 5);
    return out;
  };
  report_rows(printed(r.pearson), r.levels, r.unconditional_levels);
  if (r.simulated) {
    simulated_head(kSimulatedRule, {}, r.simulated->trials);
    report_rows(printed(r.simulated->x), r.levels, r.unconditional_levels);
    if (r.check) pearson_check(*r.check);
  }
  if (r.shares) shares(*r.shares);
}

void ConsoleWriter::shares(const Shares& v) {
  const bool u = v.conditional.has_value(), e = v.unconditional.has_value();
  con_.write(kSharesRule);
  if (u || e) con_.write(kSharesColumns);
  const auto row = [&](std::string_view label, double su, double se, bool has_u) {
    if (has_u && e) {
      con_.write(kSharesRowBoth, {label, su, se});
    } else if (has_u) {
      con_.write(kSharesRowU, {label, su});
    } else if (e) {
      con_.write(kSharesRowE, {label, se});
    } else {
      con_.write(kSharesRowNone, {label});
    }
  };
  if (u || e) {
    const std::array<double, 5> cu = u ? *v.conditional : std::array<double, 5>{};
    const std::array<double, 6> ce = e ? *v.unconditional : std::array<double, 6>{};
    for (int k = 0; k < 4; ++k) row(input_label(kInputs[k]), cu[k], ce[k], u);
    row(input_label(Input::occurrence), 0.0, ce[4], false);
    row("INTERACT.", cu[4], ce[5], u);
  }
  if (!u) con_.write(kNoSharesVariance, {std::string_view("U")});
  if (!e && !v.occurrence_not_a_probability) {
    con_.write(kNoSharesVariance, {std::string_view("E")});
  }
  if (v.occurrence_not_a_probability) con_.write(kNoSharesProbability);
}

void ConsoleWriter::total(const Total& t) {
  con_.write(kTotalsHead, {static_cast<std::int32_t>(t.regions.size())});
  for (const RegionFigures& g : t.regions) {
    // The name as it was read: 20 characters, blank-padded.
    std::string name = g.region.name;
    name.resize(20, ' ');
    con_.write(kRegionLine, {std::string_view(name)});
  }
  con_.write(kTotalMoments, {t.moments.mean, t.moments.cv, t.moments.skewness, t.moments.kurtosis});
  con_.write(kTableHead);
  totals_rows(t.pearson, t.levels);
  for (const Dependence& d : t.simulated) dependence(d, t.levels);
}

void ConsoleWriter::dependence(const Dependence& d, const Levels& levels) {
  const std::uint64_t trials = d.table.trials;
  using Kind = Dependence::Kind;
  if (!d.asked) {
    simulated_head(kSimulatedRule, {}, trials);
  } else if (d.kind == Kind::fully_dependent) {
    simulated_head(kFullyDependentRule, {}, trials);
  } else if (d.kind == Kind::independent) {
    simulated_head(kIndependentRule, {}, trials);
  } else if (d.kind == Kind::correlation) {
    simulated_head(correlation_rule(d.correlation), {}, trials);
  } else {
    simulated_head(kPairsRule, {}, trials);
  }
  totals_rows(d.table.x, levels);
  con_.write(kZeroAndMean, {d.table.prob_zero.value_or(0.0), d.table.mean.value_or(0.0)});
  if (d.table.largest_change) con_.write(kAdjusted, {*d.table.largest_change});
  if (d.check) pearson_check(*d.check);
}

void ConsoleWriter::unmatched_pairs(const UnmatchedPairs& u) {
  for (const UnmatchedPairs::Name& n : u.shown) {
    std::string shown = n.name;
    shown.resize(20, ' ');
    con_.write(n.line < 10000 ? kUnmatched : kFarLine, {n.line, std::string_view(shown)});
  }
  if (u.more > 0) {
    const std::uint64_t more = std::min<std::uint64_t>(u.more, 2147483647);
    con_.write(kMore, {static_cast<std::int32_t>(more)});
  }
}

// The rows of a percentile table: levels 1 to 10 on the left, 11 to 19 on the right; in a
// region's table each percentile X with its conditional and unconditional probabilities,
// in a totals' table each percentile with its probability.
void ConsoleWriter::report_rows(const Levels& x, const Levels& levels, const Levels& unconditional) {
  for (int i = 0; i < kRows; ++i) {
    auto row = con_.open(kReportRow);
    row.put(x[i]).put(levels[i]).put(unconditional[i]);
    if (i + kRows < kLevels) {
      row.put(x[i + kRows]).put(levels[i + kRows]).put(unconditional[i + kRows]);
    }
    row.close();
  }
}

void ConsoleWriter::totals_rows(const Levels& x, const Levels& levels) {
  for (int i = 0; i < kRows; ++i) {
    auto row = con_.open(kTotalsRow);
    row.put(x[i]).put(levels[i]);
    if (i + kRows < kLevels) row.put(x[i + kRows]).put(levels[i + kRows]);
    row.close();
  }
}

// A simulated table's head: its rule (a layout of the rule line, with any values), the
// number of trials on the line below it and the two head lines of the Pearson table.
void ConsoleWriter::simulated_head(const Layout& rule, std::initializer_list<Value> values,
                                   std::uint64_t trials) {
  con_.write(rule, values);
  // The trials run to at most 100,000,000: nine digits.
  con_.write(kTrialsHead, {static_cast<std::int32_t>(trials)});
}

void ConsoleWriter::pearson_check(const PearsonCheck& check) {
  con_.write(kPearsonOff, {static_cast<std::int32_t>(check.levels_off), check.worst_level,
                           check.worst_percent});
}

}  // namespace endow::results
