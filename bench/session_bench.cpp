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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "cases.h"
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

const bool registered = [] {
  benchmark::RegisterBenchmark("session/reports:16", BM_session, reports_session(16));
  benchmark::RegisterBenchmark("session/reports:48", BM_session, reports_session(48));
  benchmark::RegisterBenchmark("session/regions:8", BM_session, regions_session(8));
  benchmark::RegisterBenchmark("session/regions:24", BM_session, regions_session(24));
  return true;
}();

}  // namespace

}  // namespace endow::bench
