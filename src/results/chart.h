// The charts of the report page as SVG documents that stand alone (the page shows them
// inline, and they are written as files beside it): every style is a presentation
// attribute, so nothing of a chart leaks into the page around it, and every number of the
// results a chart shows carries its full value in data-value as the page's tables do.
// Every axis of tons is labelled in one notation: plain decimals with thousands
// separators (1,000 10,000 100,000).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace endow::results {

// A curve of an exceedance chart: tons x against the chance y of at least x tons, point by
// point. Points with x not positive or not finite, or y outside 0 to 1, have no place on
// the chart and are left out.
struct Curve {
  std::string name;    // legend text (escaped by the chart)
  std::string colour;  // #rrggbb
  std::string dash;    // stroke-dasharray, empty for a solid line
  std::vector<double> x, y;
  double width = 2.5;  // stroke-width
};

// A point marked on the chart with a short label beside it ("F95").
struct PointMark {
  double x = 0, y = 0;
  std::string label, colour;
};

// The chance of any endowment, 1 - P(0): a horizontal line at that height. P(0) is shown
// in the legend with its full value and its key.
struct AnyLine {
  std::string name;  // what the chance of zero belongs to, in the legend
  std::string colour;
  double p_zero = 0;
  std::string key;  // of P(0)'s row of the CSV (data-key), empty for none
};

// A mean of tons: a vertical line at it, its value in the legend.
struct MeanMark {
  std::string name;
  std::string colour;
  double x = 0;
  std::string key;
};

struct ExceedanceChart {
  std::string title;  // escaped by the chart
  std::string y_label = "chance of at least x tons";
  std::string x_label = "tons of U3O8";  // the axis adds " (logarithmic scale)"
  std::vector<Curve> curves;
  std::vector<PointMark> marks;
  std::vector<AnyLine> any;
  std::vector<MeanMark> means;
};

// The chart as an SVG document (an <svg> element with its namespace), 640 units wide: a
// logarithmic axis of tons, a linear one of probability from 0 to 1, the lines of the
// chance of any endowment and of the means, the curves and their marks, and a legend
// under the plot.
std::string exceedance_svg(const ExceedanceChart& chart);

// A density over log10 of tons, in bins of equal width from log10_low: a step line, filled.
struct DensityChart {
  std::string title;
  std::string colour;
  double log10_low = 0, log10_width = 0;
  std::vector<double> density;  // per unit of log10 tons
  std::string y_label = "density per log10 ton";
  std::vector<MeanMark> means;
};

std::string density_svg(const DensityChart& chart);

// Horizontal bars, one row per item, one bar per series in each row (the variance shares
// of the conditional and the unconditional endowment), in the order given.
struct BarSeries {
  std::string name, colour;
  std::vector<std::optional<double>> values;  // one per item; none: no bar
  std::vector<std::string> keys;              // of each value's row of the CSV, or none
};

struct BarChart {
  std::string title;
  std::vector<std::string> items;
  std::vector<BarSeries> series;
};

std::string bar_svg(const BarChart& chart);

// A tornado: for each item a bar from its value at the lower to its value at the upper
// point, about a base value, on a linear axis of tons, in the order given.
struct Swing {
  std::string name;
  double low = 0, high = 0;
  std::string low_key, high_key;
};

struct TornadoChart {
  std::string title;
  double base = 0;  // drawn as a vertical line
  std::string base_name, base_key;
  std::vector<Swing> swings;
};

std::string tornado_svg(const TornadoChart& chart);

// The text of a tick of tons: plain decimals, thousands separated by commas, no exponent
// ("0.01", "1", "1,000", "10,000,000"), negative with a minus sign.
std::string tick_text(double v);

// The colours of the charts: the Pearson curves, the simulated ones, the chance of zero,
// the tornado's sides, and those of the totals' dependences in turn.
inline constexpr const char* kPearsonColour = "#1f5fbf";
inline constexpr const char* kSimulatedColour = "#d9480f";
inline constexpr const char* kMassColour = "#495057";
inline constexpr const char* kLowColour = "#1f5fbf";
inline constexpr const char* kHighColour = "#d9480f";
inline constexpr const char* kPoolColour = "#212529";  // the pool of several assessors' laws
const char* dependence_colour(std::size_t i);

}  // namespace endow::results
