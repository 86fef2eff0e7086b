/*
 * Turns chart descriptions into SVG text: exceedance curves, a density over logarithmic bins, a
 * tornado of swings and grouped bars. Each builder first fixes the scale and the height, which
 * depends on the number of legend rows or items, then appends elements in painting order, so that
 * later ones cover earlier ones. The exceedance and density charts share the plot rectangle, the
 * logarithmic axis and the drawing of the means; the tornado and bar charts lay out linear scales
 * of their own. Values that have no place on a scale are left out or drawn as zero before
 * coordinates are computed. The helpers keep no state between calls; legends advance a running
 * baseline that the caller owns.
 */
#include "results/chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "results/markup.h"

namespace endow::results {

namespace {

constexpr double kWidth = 640;
constexpr double kLeft = 60, kRight = 600;  // the plot area, across
// SVG's y grows downward, so the bottom is the larger number and every vertical scale subtracts
// from it.
constexpr double kTop = 40, kBottom = 270;  // and down
constexpr double kLegendRow = 18;
constexpr std::size_t kChartRoom = 8192;  // most charts' SVG, made without growing
// A whole attribute, quotes included, set once on the root element so that all text inherits it.
constexpr const char* kFont = "font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\"";

// A coordinate with two decimals.
std::string at(double v) {
  char buf[kFixedChars];
  char* end = fixed_chars(buf, v, 2);
  return std::string(buf, end);
}

// A stroke width in its shortest digits.
std::string width_text(double v) {
  // The shortest form that reads back as the same double takes at most 24 characters, so the
  // buffer cannot run out and the error code is not looked at.
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

// Opens the svg element and leaves it open: each builder must append the closing tag itself. The
// viewBox equals the width and height, so one unit is one pixel until the page scales the image.
// The white rectangle comes before anything else visible, since it would cover whatever was
// painted earlier.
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

// A coordinate appended.
void put_at(std::string& s, double v) {
  // Same digits as at, but written straight into s, which spares line and text a temporary string
  // for each coordinate.
  char buf[kFixedChars];
  s.append(buf, fixed_chars(buf, v, 2));
}

// extra is ready attribute text without a leading space. The reserved size is only an estimate; a
// longer element still comes out whole.
std::string line(double x1, double y1, double x2, double y2, const std::string& extra = {}) {
  std::string s;
  s.reserve(64 + extra.size());
  s += "<line x1=\"";
  put_at(s, x1);
  s += "\" y1=\"";
  put_at(s, y1);
  s += "\" x2=\"";
  put_at(s, x2);
  s += "\" y2=\"";
  put_at(s, y2);
  s += '"';
  if (!extra.empty()) {
    s += ' ';
    s += extra;
  }
  s += "/>";
  return s;
}

// body is inserted as markup, not as plain text: callers pass names through escaped first, and
// this is what lets a number_element sit inside the text.
std::string text(double x, double y, const std::string& attributes, const std::string& body) {
  std::string s;
  s.reserve(48 + attributes.size() + body.size());
  s += "<text x=\"";
  put_at(s, x);
  s += "\" y=\"";
  put_at(s, y);
  s += '"';
  if (!attributes.empty()) {
    s += ' ';
    s += attributes;
  }
  s += '>';
  s += body;
  s += "</text>";
  return s;
}

// Guards every logarithm of a plotted value: zero, negative, infinite and NaN values have no place
// on a logarithmic axis.
bool positive(double x) { return std::isfinite(x) && x > 0; }

bool plottable(double x, double y) { return positive(x) && std::isfinite(y) && y >= 0 && y <= 1; }

// A logarithmic axis of tons across the plot: the decades from d0 to d1.
struct LogAxis {
  // With no usable value these defaults stand, and the axis runs over one decade, from 1 to 10.
  int d0 = 0, d1 = 1;
  double x0 = kLeft, x1 = kRight;

  // The decades that hold the values (at least one).
  static LogAxis spanning(const std::vector<double>& values) {
    LogAxis a;
    bool any = false;
    double lo = 0, hi = 0;
    for (const double v : values) {
      if (!positive(v)) continue;
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
    if (any) {
      // Rounding outward to whole decades: values from 30 to 4000 have logarithms 1.48 and 3.60,
      // which gives d0 = 1 and d1 = 4, an axis from 10 to 10,000.
      a.d0 = static_cast<int>(std::floor(std::log10(lo)));
      a.d1 = static_cast<int>(std::ceil(std::log10(hi)));
      // A lone value of 100 gives 2 for both ends; without the extra decade px_log would divide by
      // zero.
      if (a.d1 <= a.d0) a.d1 = a.d0 + 1;
    }
    return a;
  }
  // x must be above zero. Callers that already hold a logarithm, such as a bin edge, use px_log
  // directly.
  double px(double x) const { return px_log(std::log10(x)); }
  // With decades 1 to 4 across 60 to 600, a logarithm of 2 lands at 60 + 1/3 * 540 = 240.
  double px_log(double l) const { return x0 + (l - d0) / static_cast<double>(d1 - d0) * (x1 - x0); }

  // Ticks every decade (every few, past 6 decades, so that the labels do not meet), minor
  // ticks at 2 to 9 times a decade when there are few, the labels and the axis name.
  std::string draw(double top, double bottom, const std::string& label) const {
    const int decades = d1 - d0;
    // Integer division rounds up to the step that leaves at most seven labels: 6 decades give 1, 7
    // to 12 give 2, 13 give 3. Tick lines are still drawn at every decade; only the labels are
    // thinned, so the last decade may go unlabelled.
    const int step = std::max(1, (decades + 5) / 6);
    std::string s = "<g stroke=\"#adb5bd\" stroke-width=\"1\">";
    for (int k = d0; k <= d1; ++k) {
      const double x = px_log(k);
      s += line(x, top, x, bottom + 4);
      // No minor ticks start at the last decade, because they would run past the right end of the
      // axis.
      if (decades <= 6 && k < d1) {
        for (int m = 2; m <= 9; ++m) {
          const double xm = px_log(k + std::log10(static_cast<double>(m)));
          s += line(xm, bottom, xm, bottom + 3);
        }
      }
    }
    s += "</g><g font-size=\"11\" text-anchor=\"middle\">";
    for (int k = d0; k <= d1; k += step) {
      s += text(px_log(k), bottom + 18, "class=\"tick\"", tick_text(std::pow(10.0, k)));
    }
    s += "</g>";
    s += text((x0 + x1) / 2, bottom + 38, "text-anchor=\"middle\" font-size=\"11\"",
              escaped(label) + " (logarithmic scale)");
    return s;
  }
};

// The vertical lines of the means, dashed, in their colours.
std::string mean_lines(const std::vector<MeanMark>& means, const LogAxis& axis, double top,
                       double bottom) {
  std::string s;
  for (const MeanMark& m : means) {
    // A mean that is not positive gets no line, though mean_legend still lists it with its value.
    if (!positive(m.x)) continue;
    const double x = axis.px(m.x);
    s += "<line class=\"mean\" x1=\"" + at(x) + "\" y1=\"" + at(top) + "\" x2=\"" + at(x) +
         "\" y2=\"" + at(bottom) + "\" stroke=\"" + m.colour +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"5 4\"><title>" + escaped(m.name) +
         "</title></line>";
  }
  return s;
}

// The legend rows of the means: a dashed vertical swatch, the name and the value.
std::string mean_legend(const std::vector<MeanMark>& means, double& y) {
  // y is the baseline of the next free row and is moved down once per mean, so the caller can go
  // on below. The swatch stands at kLeft + 14, the middle of the 28 units that the horizontal
  // swatches of the curves take.
  std::string s;
  for (const MeanMark& m : means) {
    s += line(kLeft + 14, y - 11, kLeft + 14, y + 2,
              "stroke=\"" + m.colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"");
    s += text(kLeft + 36, y, {},
              escaped(m.name) + ": " + number_element("tspan", m.x, 5, {}, m.key) +
                  " tons of U3O8");
    y += kLegendRow;
  }
  return s;
}

// A linear axis of probability, 0 to 1, up the side with its grid.
std::string probability_axis(double top, double bottom, const std::string& label) {
  // Flips the scale: 0 falls on bottom and 1 on top, so with 270 and 40 a probability of 0.5 lies
  // at 155.
  const auto py = [&](double y) { return bottom - y * (bottom - top); };
  std::string s = "<g stroke=\"#dee2e6\" stroke-width=\"1\">";
  for (int i = 0; i <= 10; ++i) s += line(kLeft, py(i / 10.0), kRight, py(i / 10.0));
  s += "</g><g text-anchor=\"end\" font-size=\"11\">";
  for (int i = 0; i <= 10; i += 2) {
    // Labels are put together from the integer, so 0.2 cannot show a rounding tail. Only every
    // second grid line has one.
    s += text(kLeft - 6, py(i / 10.0) + 4, {},
              i == 0 ? std::string("0") : i == 10 ? std::string("1") : "0." + std::to_string(i));
  }
  s += "</g>";
  // The translation is applied outside the rotation, so the text turns about its own anchor at the
  // middle of the axis and reads upward.
  s += "<text transform=\"translate(14 " + at((top + bottom) / 2) +
       ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">" + escaped(label) + "</text>";
  return s;
}

std::string frame(double top, double bottom) {
  // Without a fill, the frame can be drawn after the plot's contents and not hide them.
  return "<rect x=\"" + at(kLeft) + "\" y=\"" + at(top) + "\" width=\"" + at(kRight - kLeft) +
         "\" height=\"" + at(bottom - top) + "\" fill=\"none\" stroke=\"#495057\"/>";
}

// Ticks of a linear axis from lo to hi: a step of 1, 2 or 5 times a power of ten giving
// about five intervals.
std::vector<double> linear_ticks(double lo, double hi) {
  std::vector<double> out;
  // Written as a negation so that NaN ends here too. An empty range yields its one value, and
  // callers rely on the result having at least one element when they read its front or back.
  if (!(hi > lo) || !std::isfinite(hi - lo)) return {lo};
  const double raw = (hi - lo) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  // Takes the first of 1, 2, 5 and 10 times the power that reaches raw. For 0 to 37, raw is 7.4
  // and power 1, so the step becomes 10 and the ticks are 0, 10, 20, 30.
  for (const double m : {2.0, 5.0, 10.0}) {
    if (step >= raw) break;
    step = m * power;
  }
  // Each tick is a multiple of the step, not a running sum, so errors do not build up. The small
  // allowance keeps a last tick that rounding lifts just above hi, and the cap of 50 bounds the
  // loop.
  for (double k = std::ceil(lo / step); k * step <= hi + step * 1e-9 && out.size() < 50; k += 1) {
    out.push_back(k * step);
  }
  return out;
}

}  // namespace

const char* dependence_colour(std::size_t i) {
  static constexpr const char* kColours[] = {"#d9480f", "#2b8a3e", "#862e9c", "#c92a2a",
                                             "#0b7285", "#e67700", "#5c940d", "#a61e4d"};
  // Wraps around: index 8 has the colour of index 0 again.
  return kColours[i % (sizeof kColours / sizeof kColours[0])];
}

std::string tick_text(double v) {
  if (!std::isfinite(v)) return rounded(v);
  const double a = std::fabs(v);
  // Past the digits a double holds, or below a millionth, the digits would be noise.
  if (a >= 1e15 || (a != 0 && a < 1e-6)) return rounded(v, 3);
  // Below 1e15 there are at most 15 digits, a point and six decimals, 22 characters, or one more
  // digit if rounding carries, so the conversion fits.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 6).ptr;
  std::string digits(buf, end);
  // A fixed format with six decimals always writes the point, so the search succeeds.
  const std::size_t point = digits.find('.');
  std::string fraction = digits.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const std::string whole = digits.substr(0, point);
  std::string s;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes before a digit when a multiple of three digits is left: in 12345 that is at the
    // 3.
    if (i > 0 && (whole.size() - i) % 3 == 0) s += ',';
    s += whole[i];
  }
  if (!fraction.empty()) s += "." + fraction;
  // The digits came from the absolute value, so the grouping never had to step over a sign; it is
  // put back here as a true minus character.
  if (v < 0 && s != "0") s = "−" + s;
  return s;
}

std::string exceedance_svg(const ExceedanceChart& chart) {
  std::vector<double> xs;
  for (const Curve& c : chart.curves) {
    for (std::size_t j = 0; j < c.x.size() && j < c.y.size(); ++j) {
      if (plottable(c.x[j], c.y[j])) xs.push_back(c.x[j]);
    }
  }
  // Taken before the means are added, so the notice about having nothing to plot depends on the
  // curves alone.
  const bool any = !xs.empty();
  // The means help to choose the decades, which keeps their lines inside the plot; spanning
  // ignores those that are not positive.
  for (const MeanMark& m : chart.means) xs.push_back(m.x);
  const LogAxis axis = LogAxis::spanning(xs);
  const auto py = [&](double y) { return kBottom - y * (kBottom - kTop); };

  std::vector<const AnyLine*> lines;
  for (const AnyLine& a : chart.any) {
    // Filtering once here keeps the drawn lines, the legend and the row count in step. The
    // pointers refer to chart.any, which outlives them.
    if (std::isfinite(a.p_zero) && a.p_zero >= 0 && a.p_zero <= 1) lines.push_back(&a);
  }
  // The legend of the curves and of the lines in two columns when there are more than two
  // of them, each mean on a row of its own.
  const auto rows_of = [](std::size_t n) { return n > 2 ? (n + 1) / 2 : n; };
  const std::size_t legend_rows =
      rows_of(chart.curves.size()) + rows_of(lines.size()) + chart.means.size();
  // The first legend baseline is kBottom + 58 and rows are 18 apart, so three rows end at 364 in a
  // height of 380.
  const double height = kBottom + 56 + kLegendRow * static_cast<double>(legend_rows);
  std::string s;
  s.reserve(kChartRoom);
  s += head(height, chart.title);
  s += probability_axis(kTop, kBottom, chart.y_label);
  s += axis.draw(kTop, kBottom, chart.x_label);
  s += frame(kTop, kBottom);
  if (!any) {
    s += text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "text-anchor=\"middle\"",
              "no positive tons to plot");
  }

  // The chance of any endowment, across the plot.
  for (const AnyLine* a : lines) {
    // A P(0) of 0.3 leaves a chance of 0.7, drawn at 270 - 0.7 * 230 = 109.
    const double y = py(1.0 - a->p_zero);
    s += "<line class=\"any\" x1=\"" + at(kLeft) + "\" y1=\"" + at(y) + "\" x2=\"" + at(kRight) +
         "\" y2=\"" + at(y) + "\" stroke=\"" + a->colour +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\"><title>" + escaped(a->name) +
         "</title></line>";
  }
  s += mean_lines(chart.means, axis, kTop, kBottom);

  // The curves, then the marks over them.
  for (const Curve& c : chart.curves) {
    std::string points;
    for (std::size_t j = 0; j < c.x.size() && j < c.y.size(); ++j) {
      // A skipped point leaves no gap: the polyline joins its neighbours directly.
      if (!plottable(c.x[j], c.y[j])) continue;
      if (!points.empty()) points += ' ';
      put_at(points, axis.px(c.x[j]));
      points += ',';
      put_at(points, py(c.y[j]));
    }
    // SVG fills a polyline in black by default, hence the explicit none.
    s += "<polyline class=\"curve\" fill=\"none\" stroke=\"" + c.colour + "\" stroke-width=\"" +
         width_text(c.width) + "\" stroke-linejoin=\"round\"" +
         (c.dash.empty() ? std::string() : " stroke-dasharray=\"" + c.dash + "\"") +
         " points=\"" + points + "\"><title>" + escaped(c.name) + "</title></polyline>";
  }
  for (const PointMark& m : chart.marks) {
    if (!plottable(m.x, m.y)) continue;
    const double x = axis.px(m.x), y = py(m.y);
    // The white fill hides the curve behind the mark.
    s += "<circle cx=\"" + at(x) + "\" cy=\"" + at(y) + "\" r=\"4.5\" fill=\"#ffffff\" stroke=\"" +
         m.colour + "\" stroke-width=\"2\"/>";
    s += text(x + 7, y - 7, "font-size=\"11\"", escaped(m.label));
  }

  // The legend under the plot.
  double y = kBottom + 58;
  // Gives entry i of n its place and moves row_y on only when the row is complete: after each
  // entry in one column, after the right-hand or the last entry in two. With n = 3, entries 0 and
  // 1 share a row and entry 2 has the next to itself.
  const auto place = [&](std::size_t i, std::size_t n, double& row_y) {
    const bool two = n > 2;
    const double x = two && i % 2 == 1 ? kLeft + 282 : kLeft;
    const double at_y = row_y;
    if (!two || i % 2 == 1 || i + 1 == n) row_y += kLegendRow;
    return std::pair{x, at_y};
  };
  for (std::size_t i = 0; i < chart.curves.size(); ++i) {
    const Curve& c = chart.curves[i];
    const auto [x, yy] = place(i, chart.curves.size(), y);
    s += line(x, yy - 4, x + 28, yy - 4,
              "stroke=\"" + c.colour + "\" stroke-width=\"" + width_text(c.width) + "\"" +
                  (c.dash.empty() ? std::string() : " stroke-dasharray=\"" + c.dash + "\""));
    s += text(x + 36, yy, {}, escaped(c.name));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const AnyLine* a = lines[i];
    const auto [x, yy] = place(i, lines.size(), y);
    s += line(x, yy - 4, x + 28, yy - 4,
              "stroke=\"" + a->colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\"");
    // The wording is shortened in two columns, where an entry has only about half the width.
    s += text(x + 36, yy, {},
              std::string(lines.size() > 2 ? "1 − P(0), " : "chance of any endowment 1 − P(0), ") +
                  escaped(a->name) + "; P(0) = " +
                  number_element("tspan", a->p_zero, kChanceDigits, {}, a->key));
  }
  s += mean_legend(chart.means, y);
  return s + "</svg>\n";
}

std::string density_svg(const DensityChart& chart) {
  const std::size_t n = chart.density.size();
  // Without bins of positive, finite width there is no outline to draw; the axes, the means and a
  // notice still appear.
  const bool bins = n > 0 && std::isfinite(chart.log10_low) && std::isfinite(chart.log10_width) &&
                    chart.log10_width > 0;
  double top_value = 0;
  for (const double d : chart.density) {
    if (std::isfinite(d)) top_value = std::max(top_value, d);
  }
  // The axis spans the bins (and the means), in whole decades.
  std::vector<double> xs;
  if (bins) {
    // spanning expects tons, so the outer bin edges are turned back from logarithms first.
    xs.push_back(std::pow(10.0, chart.log10_low));
    xs.push_back(std::pow(10.0, chart.log10_low + chart.log10_width * static_cast<double>(n)));
  }
  for (const MeanMark& m : chart.means) xs.push_back(m.x);
  const LogAxis axis = LogAxis::spanning(xs);
  // A density that is zero throughout is scaled to 1, so that py does not divide by zero.
  const std::vector<double> ticks = linear_ticks(0, top_value > 0 ? top_value : 1);
  // Ticks stop at or just about the peak, so the scale takes the larger: a peak of 37 has its last
  // tick at 30 and must still fit.
  const double y_top = std::max(ticks.back(), top_value > 0 ? top_value : 1);
  const auto py = [&](double v) { return kBottom - v / y_top * (kBottom - kTop); };

  const double height = kBottom + 56 + kLegendRow * static_cast<double>(chart.means.size());
  std::string s;
  s.reserve(kChartRoom);
  s += head(height, chart.title);
  s += "<g stroke=\"#dee2e6\" stroke-width=\"1\">";
  for (const double t : ticks) s += line(kLeft, py(t), kRight, py(t));
  s += "</g><g text-anchor=\"end\" font-size=\"11\">";
  for (const double t : ticks) s += text(kLeft - 6, py(t) + 4, "class=\"tick\"", tick_text(t));
  s += "</g>";
  s += "<text transform=\"translate(14 " + at((kTop + kBottom) / 2) +
       ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">" + escaped(chart.y_label) +
       "</text>";
  s += axis.draw(kTop, kBottom, "tons of U3O8");
  if (bins) {
    // A step line over the bins, closed along the axis and filled.
    std::string points = at(axis.px_log(chart.log10_low)) + "," + at(kBottom);
    for (std::size_t i = 0; i < n; ++i) {
      // An unusable or negative density counts as zero, which keeps the outline continuous across
      // its bin.
      const double d = std::isfinite(chart.density[i]) ? std::max(0.0, chart.density[i]) : 0.0;
      const double from = chart.log10_low + chart.log10_width * static_cast<double>(i);
      // Two points per bin, left and right edge at the same height. The next bin starts at the
      // same x, and that makes the vertical riser between them.
      points += " " + at(axis.px_log(from)) + "," + at(py(d)) + " " +
                at(axis.px_log(from + chart.log10_width)) + "," + at(py(d));
    }
    // Back down to the axis at the far edge. The fill joins the last point to the first along the
    // axis, while the stroke leaves that side open.
    points += " " + at(axis.px_log(chart.log10_low + chart.log10_width * static_cast<double>(n))) +
              "," + at(kBottom);
    s += "<polyline class=\"density\" fill=\"" + chart.colour + "\" fill-opacity=\"0.25\" stroke=\"" +
         chart.colour + "\" stroke-width=\"2\" points=\"" + points + "\"/>";
  } else {
    s += text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "text-anchor=\"middle\"",
              "no positive tons to plot");
  }
  s += mean_lines(chart.means, axis, kTop, kBottom);
  s += frame(kTop, kBottom);
  double y = kBottom + 58;
  s += mean_legend(chart.means, y);
  return s + "</svg>\n";
}

std::string tornado_svg(const TornadoChart& chart) {
  const double row = 22;
  const double top = 36, left = 160, right = kRight - 50;
  const double bottom = top + row * static_cast<double>(chart.swings.size());
  // There are always two legend rows, the colours and then the base, with baselines at bottom + 56
  // and bottom + 74.
  const double height = bottom + 44 + kLegendRow * 2;
  // The scale grows outward from the base, so zero need not be on it; only a base that is not
  // finite starts it at 0.
  double lo = std::isfinite(chart.base) ? chart.base : 0, hi = lo;
  for (const Swing& w : chart.swings) {
    for (const double v : {w.low, w.high}) {
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
  }
  const std::vector<double> ticks = linear_ticks(lo, hi);
  if (!ticks.empty()) {
    // Ticks can pass the range by a rounding error; widening the range keeps them inside the plot.
    lo = std::min(lo, ticks.front());
    hi = std::max(hi, ticks.back());
  }
  // When every mean equals the base the range is empty, and px would divide by zero.
  if (!(hi > lo)) hi = lo + 1;
  const auto px = [&](double v) { return left + (v - lo) / (hi - lo) * (right - left); };
  std::string s;
  s.reserve(kChartRoom);
  s += head(height, chart.title);
  s += "<g stroke=\"#dee2e6\">";
  for (const double t : ticks) s += line(px(t), top, px(t), bottom);
  s += "</g><g font-size=\"11\" text-anchor=\"middle\">";
  for (const double t : ticks) s += text(px(t), bottom + 14, "class=\"tick\"", tick_text(t));
  s += "</g>";
  s += text((left + right) / 2, bottom + 32, "text-anchor=\"middle\" font-size=\"11\"",
            "mean of the endowment, tons of U3O8");
  for (std::size_t i = 0; i < chart.swings.size(); ++i) {
    const Swing& w = chart.swings[i];
    const double y = top + row * static_cast<double>(i);
    s += text(left - 56, y + row / 2 + 4, "text-anchor=\"end\" font-size=\"11\"", escaped(w.name));
    // The name is already written, so a swing that cannot be drawn keeps its labelled row.
    if (!std::isfinite(w.low) || !std::isfinite(w.high) || !std::isfinite(chart.base)) continue;
    // Each side of the base in its colour: from the base to the mean at the lower point,
    // and to the mean at the upper point.
    for (const auto& [v, colour] : {std::pair{w.low, kLowColour}, std::pair{w.high, kHighColour}}) {
      // The mean may lie on either side of the base, and a rectangle needs a width that is not
      // negative. If both lie on the same side the bars overlap, and their opacity lets both show.
      const double x1 = std::min(px(chart.base), px(v)), x2 = std::max(px(chart.base), px(v));
      s += "<rect class=\"swing\" x=\"" + at(x1) + "\" y=\"" + at(y + 4) + "\" width=\"" +
           at(x2 - x1) + "\" height=\"" + at(row - 8) + "\" fill=\"" + colour +
           "\" fill-opacity=\"0.75\"/>";
    }
    // low means the factor's lower point, not the smaller mean. When the mean falls as the factor
    // rises, say low 900 and high 600, the labels swap: 600 goes on the left with high_key, 900 on
    // the right with low_key.
    const bool low_left = w.low <= w.high;
    const double xl = px(std::min(w.low, w.high)), xr = px(std::max(w.low, w.high));
    s += text(xl - 4, y + row / 2 + 4, "text-anchor=\"end\" font-size=\"10\"",
              number_element("tspan", low_left ? w.low : w.high, 5, {},
                             low_left ? w.low_key : w.high_key));
    s += text(xr + 4, y + row / 2 + 4, "font-size=\"10\"",
              number_element("tspan", low_left ? w.high : w.low, 5, {},
                             low_left ? w.high_key : w.low_key));
  }
  if (std::isfinite(chart.base)) {
    // Drawn after the bars so that the base stays visible where they meet.
    s += line(px(chart.base), top - 4, px(chart.base), bottom + 2, "stroke=\"#212529\" stroke-width=\"1.5\"");
  }
  double y = bottom + 56;
  double x = kLeft;
  for (const auto& [name, colour] : {std::pair{"the factor at its lower point", kLowColour},
                                     std::pair{"at its upper point", kHighColour}}) {
    s += "<rect x=\"" + at(x) + "\" y=\"" + at(y - 10) + "\" width=\"20\" height=\"11\" fill=\"" +
         colour + "\" fill-opacity=\"0.75\"/>";
    s += text(x + 28, y, {}, name);
    x += 230;
  }
  y += kLegendRow;
  s += line(kLeft + 10, y - 11, kLeft + 10, y + 2, "stroke=\"#212529\" stroke-width=\"1.5\"");
  s += text(kLeft + 28, y, {},
            escaped(chart.base_name) + ": " +
                number_element("tspan", chart.base, 5, {}, chart.base_key) + " tons of U3O8");
  return s + "</svg>\n";
}

std::string bar_svg(const BarChart& chart) {
  // Each item has 12 units per series and a gap of 8, so three series make rows of 44.
  const double label_width = 110, row = 12.0 * static_cast<double>(chart.series.size()) + 8;
  const double top = 40, left = kLeft + label_width - 40, right = kRight - 50;
  const double bottom = top + row * static_cast<double>(chart.items.size());
  const double height = bottom + 30 + kLegendRow * static_cast<double>(chart.series.size());
  // The scale: 0 to 1, or wider when a share lies past it.
  double lo = 0, hi = 1;
  for (const BarSeries& b : chart.series) {
    for (const auto& v : b.values) {
      if (v && std::isfinite(*v)) {
        // Starting from 0 and 1, the range always contains zero and is at least 1 wide, so px(0)
        // lies in the plot and px never divides by zero.
        lo = std::min(lo, *v);
        hi = std::max(hi, *v);
      }
    }
  }
  const auto px = [&](double v) { return left + (v - lo) / (hi - lo) * (right - left); };
  std::string s;
  s.reserve(kChartRoom);
  s += head(height, chart.title);
  s += "<g stroke=\"#dee2e6\">";
  for (int i = 0; i <= 10; ++i) {
    // Grid lines split the range into tenths, not into round steps: from -0.5 to 1 they are 0.15
    // apart.
    const double v = lo + (hi - lo) * i / 10.0;
    s += "<line x1=\"" + at(px(v)) + "\" y1=\"" + at(top) + "\" x2=\"" + at(px(v)) + "\" y2=\"" +
         at(bottom) + "\"/>";
  }
  s += "</g>";
  // Zero has a darker line of its own, since with a negative lo it may fall between grid lines.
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
      // A missing value leaves its slot empty, and the bars of the other series keep their
      // positions within the item.
      if (i >= b.values.size() || !b.values[i] || !std::isfinite(*b.values[i])) continue;
      const double v = *b.values[i], yb = y + 4 + 12.0 * static_cast<double>(k);
      // A negative bar runs leftward to its value, so its right edge, where the number is written,
      // is the zero line.
      const double x1 = std::min(px(0), px(v)), x2 = std::max(px(0), px(v));
      s += "<rect class=\"bar\" x=\"" + at(x1) + "\" y=\"" + at(yb) + "\" width=\"" +
           at(x2 - x1) + "\" height=\"10\" fill=\"" + b.colour + "\"/>";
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
