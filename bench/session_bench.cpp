// Whole sessions run in process, from an in-memory input into an in-memory sink.
//
// A session costs its start-up (the title, the stream objects) besides its tasks, so the
// time of one task is taken as a difference of two sessions that differ only in how many
// times it is repeated, divided by that number (main.cpp prints it):
// - the endowment report: the five factors of region 1 once, then 16 or 48 reports (task U:
//   the summary table, ENDMOM, PEARPC, the rounding and the percentile table);
// - a region of the scripted session: 8 or 24 regions (each a name, five factor fits,
//   three class fits and the refit of their sum, and a report); the totals at the stop
//   cost the same for both but for the list of names.
// The simulated session runs the whole program (its command line included) on four regions
// of the scripted session, each simulated with 10^7 trials (a chance of occurrence below 1,
// lognormal factors truncated, the tonnage from size classes), once with the console alone
// and once also writing --csv and --html into a temporary directory; main.cpp prints the
// ratio of the two times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cases.h"
#include "dialogue/command_line.h"
#include "dialogue/run.h"

namespace endow::bench {

namespace {

// Keeps the last 64 KiB written and counts every byte: a sink in memory that does not
// grow, so that a long session measures the program and not the reallocation of a string.
class Sink : public std::streambuf {
 public:
  std::size_t bytes() const { return bytes_; }

 protected:
  // Copied in pieces, not byte by byte: the sink should cost what a write to a file costs.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    auto left = static_cast<std::size_t>(n);
    while (left > 0) {
      const std::size_t at = bytes_ % kept_.size();
      const std::size_t piece = std::min(left, kept_.size() - at);
      std::memcpy(kept_.data() + at, s, piece);
      s += piece;
      left -= piece;
      bytes_ += piece;
    }
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  void put(char c) { kept_[bytes_++ % kept_.size()] = c; }
  std::array<char, 1 << 16> kept_{};
  std::size_t bytes_ = 0;
};

std::string reports_session(int reports) {
  std::string in = region_lines(1);
  in.resize(in.size() - 2);  // without its report
  for (int i = 0; i < reports; ++i) in += "U\n";
  return in + "S\n";
}

std::string regions_session(int regions) {
  std::string in;
  for (int i = 1; i <= regions; ++i) in += region_lines(i);
  return in + "S\n";
}

void BM_session(benchmark::State& state, std::string input) {
  const Settings settings;
  std::size_t expected = 0;
  {
    std::istringstream in(input);
    Sink sink;
    std::ostream out(&sink);
    if (run(in, out, settings) != 0) {
      state.SkipWithError("the session did not end with the stop task");
      return;
    }
    expected = sink.bytes();
  }
  for (auto _ : state) {
    std::istringstream in(input);
    Sink sink;
    std::ostream out(&sink);
    const int status = run(in, out, settings);
    use(status);
    if (sink.bytes() != expected) {
      state.SkipWithError("the session printed a different number of bytes");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * expected));
}

// A directory of its own under the system's temporary directory, removed with its files.
class TempDir {
 public:
  TempDir() {
    std::string name = (std::filesystem::temp_directory_path() / "endow_bench_XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

constexpr int kSimulatedRegions = 4;
constexpr std::string_view kSimulatedTrials = "--simulate=10000000";

// The whole program on the simulated session, with the console alone and with the
// results' files, in turn within every iteration (each first in every other one), so that
// both times come from the same state of a machine shared with other work. The counters
// are the seconds of one session of each kind.
void BM_simulated_session(benchmark::State& state) {
  const std::string input = regions_session(kSimulatedRegions);
  const TempDir dir;
  if (dir.path().empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string csv = "--csv=" + (dir.path() / "session.csv").string();
  const std::string html = "--html=" + (dir.path() / "session.html").string();
  const std::vector<std::string_view> console_args{kSimulatedTrials};
  const std::vector<std::string_view> files_args{kSimulatedTrials, csv, html};
  const Settings base;
  const auto once = [&](const std::vector<std::string_view>& args, std::size_t& bytes) {
    std::istringstream in(input);
    Sink sink, err_sink;
    std::ostream out(&sink), err(&err_sink);
    const int status = main_program(args, base, in, out, err);
    bytes = sink.bytes();
    return status == 0 && err_sink.bytes() == 0;
  };
  std::size_t expected = 0, with_files = 0;
  if (!once(console_args, expected) || !once(files_args, with_files) ||
      with_files != expected) {
    state.SkipWithError("the simulated session did not end with the stop task, or its"
                        " console differed with the files");
    return;
  }
  if (!std::filesystem::exists(dir.path() / "session.csv") ||
      !std::filesystem::exists(dir.path() / "session.html")) {
    state.SkipWithError("the simulated session wrote no CSV or no page");
    return;
  }
  double seconds[2] = {0.0, 0.0};  // console alone, with the files
  bool files_first = false;
  for (auto _ : state) {
    for (const bool files : {files_first, !files_first}) {
      std::size_t bytes = 0;
      const auto start = std::chrono::steady_clock::now();
      const bool ok = once(files ? files_args : console_args, bytes);
      seconds[files ? 1 : 0] +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ok || bytes != expected) {
        state.SkipWithError("the simulated session ended otherwise");
        return;
      }
    }
    files_first = !files_first;
  }
  state.counters["console_s"] = benchmark::Counter(seconds[0], benchmark::Counter::kAvgIterations);
  state.counters["files_s"] = benchmark::Counter(seconds[1], benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = seconds[1] / seconds[0];
}

const bool registered = [] {
  benchmark::RegisterBenchmark("session/reports:16", BM_session, reports_session(16));
  benchmark::RegisterBenchmark("session/reports:48", BM_session, reports_session(48));
  benchmark::RegisterBenchmark("session/regions:8", BM_session, regions_session(8));
  benchmark::RegisterBenchmark("session/regions:24", BM_session, regions_session(24));
  benchmark::RegisterBenchmark("session/simulated", BM_simulated_session)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

}  // namespace endow::bench
