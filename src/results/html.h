// The results as one report page: a self-contained HTML file (inline CSS and inline SVG,
// no script, nothing loaded from elsewhere) that reads offline and prints on A4 and Letter.
// At the top one summary table of every region and each total; then the totals, with the
// regions as they enter them, one curve per dependence and the correlations used; then one
// section per report, headed by the region's name, with its figures, its exceedance curve,
// its input factors, moments and percentile tables, the swing of its mean and its variance
// shares; the run record. Every figure of a region is of the unconditional endowment E
// unless labelled "where a deposit occurs", and with a simulation the simulated figures
// lead and the Pearson curve's follow as its approximation. Every number shown keeps its
// full value in a data-value attribute written as the CSV writes it, and the key of its
// CSV row in data-key.
//
// A report's section and its charts are drawn in batches of reports, one report a thread
// on the threads the run lends (each section depends on its report alone), each chart drawn
// once, and kept in temporary files of the run's own (a Spool), so that memory does not
// grow with the reports; the summary keeps each region's last figures. The page is written at
// finish(), the summary first, so a run cut short by an input error still leaves a page of
// everything reported before it. The charts are also written as SVG files beside the page,
// named after it (see chart_file_name).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/output_file.h"
#include "results/records.h"
#include "results/spool.h"

namespace endow::results {

class HtmlWriter : public Sink {
 public:
  // Creates the page's temporary file; throws FileError when it cannot be created.
  HtmlWriter(std::string path, const Run& run);

  void report(const Report& r) override;
  void total(const Total& t) override;
  void interrupted(std::string_view signal) override { interrupted_ = signal; }
  void lend(const Helpers& helpers) override;
  void unmatched_pairs(const UnmatchedPairs& u) override { unmatched_ = u; }
  // Writes the charts, each put in place once it is whole, then the page; one that cannot be
  // created or written throws (FileError, OutputError) and is not put in place, and neither
  // is the page.
  void finish() override;

  // The file of a chart beside the page: the page's name without its extension, a dash and
  // the chart's name: report.html and "region-1" give report-region-1.svg.
  static std::string chart_file_name(std::string_view page, std::string_view chart);
  // Whether a file name (a path's last component) is one chart_file_name gives for the
  // page: PAGE-region-N.svg, PAGE-region-N-K.svg (the K-th report of region N), each also
  // with -swings, -shares or -density before .svg (the swing of its mean, its variance
  // shares, its simulated density) or -assessors-A (the assessors' laws of the factor of
  // task A, F, T, G or P and their pool), PAGE-totals.svg and PAGE-totals-K.svg.
  static bool is_chart_file_name(std::string_view page, std::string_view name);
  // The longest of them in a session of 50 regions, each reported at most 9999 times.
  static std::string longest_chart_file_name(std::string_view page);

  // The page as it stands (finish() writes this), for the tests.
  std::string page();

 private:
  struct Entry {
    Report report;
    // The names of its charts: "region-1", and that with "-density", "-swings", "-shares".
    std::string chart;
  };
  // What the summary keeps of a region's last report once its section is spooled: its
  // region, its number, and its unconditional figures by the leading method.
  struct Digest {
    RegionId region;
    int number = 0;
    bool simulated = false;
    Figures figures;
  };
  // The charts a section has drawn, by name, until they are spooled.
  using Drawn = std::vector<std::pair<std::string, std::string>>;
  // A report's charts and its section in the spool, one stretch of a lane: each chart as
  // its name, a blank, the size of its file, a line end and the bytes of its file; then
  // the section. Its charts are read back from the stretch itself, so that a session keeps
  // 24 bytes a report and nothing a chart.
  struct Spooled {
    Spool::Piece charts;  // the charts' part of the stretch
    std::uint32_t section_size = 0;
    Spool::Piece section() const { return {charts.at + charts.size, section_size, charts.lane}; }
  };
  // A report held until its batch is drawn: its place on the page, then where it is in the
  // spool.
  struct Pending {
    Entry entry;
    std::size_t number = 0;
    Spooled spooled;
  };
  void render_pending();
  // Spools the charts drawn and a section after them as one stretch of a lane of the spool
  // (the drawing thread's).
  Spooled spool_drawn(Drawn& drawn, std::string_view section, unsigned lane);
  // Writes the charts of a stretch into their files beside the page, each put in place by
  // commit(file), which may leave it out.
  void put_charts(const Spool::Piece& charts, const std::function<void(OutputFile&)>& commit) const;
  // The sections of the page, in its order, and their parts.
  std::string head() const;
  std::string contents() const;
  std::string summary_section() const;
  std::string totals_section(const Total& t, std::size_t n, Drawn& drawn) const;
  static std::string close_note(const Total& t);
  static std::string totals_figures_table(const Total& t);
  static std::string correlation_tables(const Total& t);
  static std::string totals_percentiles_table(const Total& t);
  std::string report_section(const Entry& e, std::size_t n, Drawn& drawn) const;
  static std::string report_figures(const Report& r);
  static std::string factors_table(const Report& r);
  static std::string laws_table(const Report& r);
  static std::string not_judged_note(const Report& r);
  std::string assessors_part(const Entry& e, Drawn& drawn) const;
  static std::string moments_table(const Report& r);
  static std::string percentiles_table(const Report& r);
  std::string sensitivity_part(const Entry& e, Drawn& drawn) const;
  std::string run_section() const;
  std::string chart_file(const std::string& chart) const;  // its name beside the page
  // The figure of a chart on the page, its SVG also kept in `drawn` for the chart's own
  // file.
  std::string chart_figure(Drawn& drawn, const std::string& chart, std::string svg,
                           const std::string& caption, bool wide = false) const;

  OutputFile file_;
  Run run_;
  Spool spool_;
  // In deques, which grow a block at a time: a vector's growth would hold its old and its
  // new array at once, twice what a session of many reports keeps.
  // The contents name each report's region: the regions as reported (a number and a
  // name), each once, and the place among them of every report's.
  std::vector<RegionId> regions_;
  std::deque<std::uint32_t> report_regions_;
  // The last report of each region, in the order of their first reports.
  std::vector<Digest> last_reports_;
  std::deque<Spooled> spooled_;  // one a report, in order
  std::vector<Pending> pending_;  // reports not yet drawn, in order
  Helpers helpers_;
  std::map<int, int> reports_by_region_;  // how many reports each region has had
  std::vector<Total> totals_;
  std::string interrupted_;  // the signal that cut the run short, if one did
  UnmatchedPairs unmatched_;  // the pairs file's names of no region
  bool finished_ = false;
};

}  // namespace endow::results
