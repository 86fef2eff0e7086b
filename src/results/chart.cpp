#include "results/chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "results/markup.h"

namespace endow::results {

namespace {

constexpr double kWidth = 640;
constexpr double kLeft = 60, kRight = 624;  // the plot area, across
constexpr double kTop = 40, kBottom = 300;  // and down
constexpr double kLegendRow = 18;
constexpr const char* kFont = "font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\"";

// A coordinate with two decimals.
std::string at(double v) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2).ptr;
  return std::string(buf, end);
}

std::string head(double height, const std::string& title) {
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + at(kWidth) + " " +
                  at(height) + "\" width=\"" + at(kWidth) + "\" height=\"" + at(height) +
                  "\" role=\"img\" " + kFont + " font-size=\"12\">";
  s += "<title>" + escaped(title) + "</title>";
  s += "<rect x=\"0\" y=\"0\" width=\"" + at(kWidth) + "\" height=\"" + at(height) +
       "\" fill=\"#ffffff\"/>";
  s += "<text x=\"" + at(kLeft) + "\" y=\"22\" font-size=\"14\" font-weight=\"bold\">" +
       escaped(title) + "</text>";
  return s;
}

// The text of a tick at 10^k: plain digits up to 10 000, a power of ten past it.
std::string decade_label(int k, double x, double y) {
  std::string s = "<text x=\"" + at(x) + "\" y=\"" + at(y) + "\" text-anchor=\"middle\">";
  if (k >= 0 && k <= 4) {
    std::string digits = "1";
    digits.append(static_cast<std::size_t>(k), '0');
    s += digits;
  } else {
    s += "10<tspan dy=\"-6\" font-size=\"9\">" + std::to_string(k) + "</tspan>";
  }
  return s + "</text>";
}

bool plottable(double x, double y) {
  return std::isfinite(x) && x > 0 && std::isfinite(y) && y >= 0 && y <= 1;
}

}  // namespace

const char* dependence_colour(std::size_t i) {
  static constexpr const char* kColours[] = {"#d9480f", "#2b8a3e", "#862e9c", "#c92a2a",
                                             "#0b7285", "#e67700", "#5c940d", "#a61e4d"};
  return kColours[i % (sizeof kColours / sizeof kColours[0])];
}

std::string cumulative_svg(const CumulativeChart& chart) {
  // The decades the curves span.
  double lo = 0, hi = 0;
  bool any = false;
  for (const Curve& c : chart.curves) {
    for (std::size_t j = 0; j < c.x.size() && j < c.y.size(); ++j) {
      if (!plottable(c.x[j], c.y[j])) continue;
      lo = any ? std::min(lo, c.x[j]) : c.x[j];
      hi = any ? std::max(hi, c.x[j]) : c.x[j];
      any = true;
    }
  }
  int d0 = 0, d1 = 1;
  if (any) {
    d0 = static_cast<int>(std::floor(std::log10(lo)));
    d1 = static_cast<int>(std::ceil(std::log10(hi)));
    if (d1 <= d0) d1 = d0 + 1;
  }
  std::vector<const PointMass*> masses;
  for (const PointMass& m : chart.masses) {
    if (std::isfinite(m.p) && m.p > 0) masses.push_back(&m);
  }
  // The left edge holds the point masses at zero, the log axis begins after them.
  const double mass_width = masses.empty() ? 0 : 10.0 * static_cast<double>(masses.size()) + 34;
  const double x0 = kLeft + mass_width;
  const auto px = [&](double x) {
    return x0 + (std::log10(x) - d0) / static_cast<double>(d1 - d0) * (kRight - x0);
  };
  const auto py = [&](double y) { return kBottom - y * (kBottom - kTop); };

  const std::size_t legend_rows = chart.curves.size() + masses.size();
  const double height = kBottom + 56 + kLegendRow * static_cast<double>(legend_rows);
  std::string s = head(height, chart.title);

  // The grid and the probability axis.
  s += "<g stroke=\"#dee2e6\" stroke-width=\"1\">";
  for (int i = 0; i <= 10; ++i) {
    s += "<line x1=\"" + at(kLeft) + "\" y1=\"" + at(py(i / 10.0)) + "\" x2=\"" + at(kRight) +
         "\" y2=\"" + at(py(i / 10.0)) + "\"/>";
  }
  s += "</g><g text-anchor=\"end\" font-size=\"11\">";
  for (int i = 0; i <= 10; i += 2) {
    s += "<text x=\"" + at(kLeft - 6) + "\" y=\"" + at(py(i / 10.0) + 4) + "\">" +
         (i == 10 ? std::string("1") : "0." + std::to_string(i)) + "</text>";
  }
  s += "</g>";
  s += "<text transform=\"translate(14 " + at((kTop + kBottom) / 2) +
       ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">" + escaped(chart.y_label) +
       "</text>";

  // The tons axis: a tick and a label every decade (or every few, past 8 decades), minor
  // ticks at 2 to 9 times a decade when there are few.
  const int decades = d1 - d0;
  const int step = std::max(1, (decades + 7) / 8);
  s += "<g stroke=\"#adb5bd\" stroke-width=\"1\">";
  for (int k = d0; k <= d1; ++k) {
    const double x = px(std::pow(10.0, k));
    s += "<line x1=\"" + at(x) + "\" y1=\"" + at(kTop) + "\" x2=\"" + at(x) + "\" y2=\"" +
         at(kBottom + 4) + "\"/>";
    if (decades <= 6 && k < d1) {
      for (int m = 2; m <= 9; ++m) {
        const double xm = px(m * std::pow(10.0, k));
        s += "<line x1=\"" + at(xm) + "\" y1=\"" + at(kBottom) + "\" x2=\"" + at(xm) +
             "\" y2=\"" + at(kBottom + 3) + "\"/>";
      }
    }
  }
  s += "</g><g font-size=\"11\">";
  for (int k = d0; k <= d1; k += step) s += decade_label(k, px(std::pow(10.0, k)), kBottom + 18);
  s += "</g>";
  s += "<rect x=\"" + at(kLeft) + "\" y=\"" + at(kTop) + "\" width=\"" + at(kRight - kLeft) +
       "\" height=\"" + at(kBottom - kTop) + "\" fill=\"none\" stroke=\"#495057\"/>";
  s += "<text x=\"" + at((x0 + kRight) / 2) + "\" y=\"" + at(kBottom + 38) +
       "\" text-anchor=\"middle\" font-size=\"11\">tons of U3O8 (logarithmic scale)</text>";
  if (!any) {
    s += "<text x=\"" + at((kLeft + kRight) / 2) + "\" y=\"" + at((kTop + kBottom) / 2) +
         "\" text-anchor=\"middle\">no positive tons to plot</text>";
  }

  // The point masses at zero: bars from 0 up to their probability, "0" under them.
  if (!masses.empty()) {
    s += "<text x=\"" + at(kLeft + 4 + 5.0 * static_cast<double>(masses.size())) + "\" y=\"" + at(kBottom + 18) +
         "\" text-anchor=\"middle\" font-size=\"11\">0</text>";
    s += "<line x1=\"" + at(x0) + "\" y1=\"" + at(kTop) + "\" x2=\"" + at(x0) + "\" y2=\"" +
         at(kBottom) + "\" stroke=\"#495057\" stroke-dasharray=\"2 3\"/>";
  }
  for (std::size_t i = 0; i < masses.size(); ++i) {
    const PointMass& m = *masses[i];
    const double x = kLeft + 5 + 10.0 * static_cast<double>(i), top = py(std::min(m.p, 1.0));
    s += "<rect class=\"mass\" x=\"" + at(x) + "\" y=\"" + at(top) + "\" width=\"8\" height=\"" +
         at(kBottom - top) + "\" fill=\"" + m.colour + "\" fill-opacity=\"0.6\" stroke=\"" +
         m.colour + "\"><title>" + escaped(m.name) + "</title></rect>";
    if (masses.size() == 1) {
      s += "<text x=\"" + at(x + 12) + "\" y=\"" + at(std::max(top - 4, kTop + 12)) +
           "\" font-size=\"11\" fill=\"" + m.colour + "\">P(0) = " +
           number_element("tspan", m.p, 3, {}, m.key) + "</text>";
    }
  }

  // The curves, then their marks over them.
  for (const Curve& c : chart.curves) {
    std::string points;
    for (std::size_t j = 0; j < c.x.size() && j < c.y.size(); ++j) {
      if (!plottable(c.x[j], c.y[j])) continue;
      if (!points.empty()) points += ' ';
      points += at(px(c.x[j])) + "," + at(py(c.y[j]));
    }
    s += "<polyline class=\"curve\" fill=\"none\" stroke=\"" + c.colour +
         "\" stroke-width=\"2.5\" stroke-linejoin=\"round\"" +
         (c.dash.empty() ? std::string() : " stroke-dasharray=\"" + c.dash + "\"") +
         " points=\"" + points + "\"><title>" + escaped(c.name) + "</title></polyline>";
  }
  for (const Curve& c : chart.curves) {
    for (const Curve::Mark& m : c.marks) {
      if (m.index >= c.x.size() || m.index >= c.y.size() || !plottable(c.x[m.index], c.y[m.index])) {
        continue;
      }
      const double x = px(c.x[m.index]), y = py(c.y[m.index]);
      if (c.square_marks) {
        s += "<rect x=\"" + at(x - 4) + "\" y=\"" + at(y - 4) +
             "\" width=\"8\" height=\"8\" fill=\"#ffffff\" stroke=\"" + c.colour +
             "\" stroke-width=\"2\"/>";
      } else {
        s += "<circle cx=\"" + at(x) + "\" cy=\"" + at(y) + "\" r=\"4.5\" fill=\"#ffffff\" stroke=\"" +
             c.colour + "\" stroke-width=\"2\"/>";
      }
      if (c.label_marks) {
        s += "<text x=\"" + at(x - 8) + "\" y=\"" + at(y - 7) +
             "\" text-anchor=\"end\" font-size=\"11\">" +
             level_element("tspan", m.level) + " %</text>";
      }
    }
  }

  // The legend under the plot.
  double y = kBottom + 58;
  for (const Curve& c : chart.curves) {
    s += "<line x1=\"" + at(kLeft) + "\" y1=\"" + at(y - 4) + "\" x2=\"" + at(kLeft + 28) +
         "\" y2=\"" + at(y - 4) + "\" stroke=\"" + c.colour + "\" stroke-width=\"2.5\"" +
         (c.dash.empty() ? std::string() : " stroke-dasharray=\"" + c.dash + "\"") + "/>";
    s += "<text x=\"" + at(kLeft + 36) + "\" y=\"" + at(y) + "\">" + escaped(c.name) + "</text>";
    y += kLegendRow;
  }
  for (const PointMass* m : masses) {
    s += "<rect x=\"" + at(kLeft + 10) + "\" y=\"" + at(y - 11) +
         "\" width=\"8\" height=\"12\" fill=\"" + m->colour + "\" fill-opacity=\"0.6\" stroke=\"" +
         m->colour + "\"/>";
    s += "<text x=\"" + at(kLeft + 36) + "\" y=\"" + at(y) + "\">" + escaped(m->name) + ": " +
         number_element("tspan", m->p, 4, {}, m->key) + "</text>";
    y += kLegendRow;
  }
  return s + "</svg>\n";
}

std::string bar_svg(const BarChart& chart) {
  const double label_width = 110, row = 14.0 * static_cast<double>(chart.series.size()) + 12;
  const double top = 40, left = kLeft + label_width - 40, right = kRight - 50;
  const double bottom = top + row * static_cast<double>(chart.items.size());
  const double height = bottom + 30 + kLegendRow * static_cast<double>(chart.series.size());
  // The scale: 0 to 1, or wider when a share lies past it.
  double lo = 0, hi = 1;
  for (const BarSeries& b : chart.series) {
    for (const auto& v : b.values) {
      if (v && std::isfinite(*v)) {
        lo = std::min(lo, *v);
        hi = std::max(hi, *v);
      }
    }
  }
  const auto px = [&](double v) { return left + (v - lo) / (hi - lo) * (right - left); };
  std::string s = head(height, chart.title);
  s += "<g stroke=\"#dee2e6\">";
  for (int i = 0; i <= 10; ++i) {
    const double v = lo + (hi - lo) * i / 10.0;
    s += "<line x1=\"" + at(px(v)) + "\" y1=\"" + at(top) + "\" x2=\"" + at(px(v)) + "\" y2=\"" +
         at(bottom) + "\"/>";
  }
  s += "</g>";
  s += "<line x1=\"" + at(px(0)) + "\" y1=\"" + at(top) + "\" x2=\"" + at(px(0)) + "\" y2=\"" +
       at(bottom) + "\" stroke=\"#495057\"/>";
  s += "<g font-size=\"11\" text-anchor=\"middle\">";
  for (int i = 0; i <= 10; i += 2) {
    const double v = lo + (hi - lo) * i / 10.0;
    s += "<text x=\"" + at(px(v)) + "\" y=\"" + at(bottom + 14) + "\">" + rounded(v, 3) + "</text>";
  }
  s += "</g>";
  for (std::size_t i = 0; i < chart.items.size(); ++i) {
    const double y = top + row * static_cast<double>(i);
    s += "<text x=\"" + at(left - 8) + "\" y=\"" + at(y + row / 2 + 4) +
         "\" text-anchor=\"end\" font-size=\"11\">" + escaped(chart.items[i]) + "</text>";
    for (std::size_t k = 0; k < chart.series.size(); ++k) {
      const BarSeries& b = chart.series[k];
      if (i >= b.values.size() || !b.values[i] || !std::isfinite(*b.values[i])) continue;
      const double v = *b.values[i], yb = y + 6 + 14.0 * static_cast<double>(k);
      const double x1 = std::min(px(0), px(v)), x2 = std::max(px(0), px(v));
      s += "<rect class=\"bar\" x=\"" + at(x1) + "\" y=\"" + at(yb) + "\" width=\"" +
           at(x2 - x1) + "\" height=\"11\" fill=\"" + b.colour + "\"/>";
      s += "<text x=\"" + at(x2 + 4) + "\" y=\"" + at(yb + 9) + "\" font-size=\"10\">" +
           number_element("tspan", v, 3, {}, i < b.keys.size() ? b.keys[i] : std::string()) +
           "</text>";
    }
  }
  double y = bottom + 34;
  for (const BarSeries& b : chart.series) {
    s += "<rect x=\"" + at(kLeft) + "\" y=\"" + at(y - 10) + "\" width=\"20\" height=\"11\" fill=\"" +
         b.colour + "\"/>";
    s += "<text x=\"" + at(kLeft + 28) + "\" y=\"" + at(y) + "\">" + escaped(b.name) + "</text>";
    y += kLegendRow;
  }
  return s + "</svg>\n";
}

}  // namespace endow::results
