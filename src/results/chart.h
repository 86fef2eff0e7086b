// The charts of the report page as SVG documents that stand alone (the page shows them
// inline, and they are written as files beside it): every style is a presentation
// attribute, so nothing of a chart leaks into the page around it, and every number of the
// results a chart shows carries its full value in data-value as the page's tables do.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace endow::results {

// A curve of a cumulative-probability chart: tons x against cumulative probability y, point
// by point. Points with x not positive or not finite have no place on the log axis and are
// left out.
struct Curve {
  std::string name;    // legend text (escaped by the chart)
  std::string colour;  // #rrggbb
  std::string dash;    // stroke-dasharray, empty for a solid line
  std::vector<double> x, y;
  // Points marked on the curve: the index into x and y, and the level as its label shows
  // it, with the level's full value.
  struct Mark {
    std::size_t index = 0;
    double level = 0;
  };
  std::vector<Mark> marks;
  bool square_marks = false;  // squares instead of circles
  bool label_marks = false;   // the level written beside each mark
};

// A probability at zero tons: a bar from 0 to p at the left edge of the chart.
struct PointMass {
  std::string name;  // legend text
  std::string colour;
  double p = 0;
  std::string key;  // of p's row of the CSV (data-key), empty for none
};

struct CumulativeChart {
  std::string title;  // escaped by the chart
  std::string y_label = "cumulative probability";
  std::vector<Curve> curves;
  std::vector<PointMass> masses;
};

// The chart as an SVG document (an <svg> element with its namespace), 640 units wide:
// a logarithmic axis of tons, a linear one of probability from 0 to 1, the curves with
// their marks, the point masses at the left edge, and a legend under the plot.
std::string cumulative_svg(const CumulativeChart& chart);

// Horizontal bars, one row per item, one bar per series in each row (the variance shares
// of the conditional and the unconditional endowment).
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

// The colours of the charts: the Pearson curves, the simulated ones, the point mass of a
// region, and those of the totals' dependences in turn.
inline constexpr const char* kPearsonColour = "#1f5fbf";
inline constexpr const char* kSimulatedColour = "#d9480f";
inline constexpr const char* kMassColour = "#495057";
const char* dependence_colour(std::size_t i);

}  // namespace endow::results
