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
// The files session is 10,000 reports of one region written with --csv and --html, against
// its floor: the same session without files, then the bytes of every file it writes (its
// CSV, its page and the charts beside the page) written from memory into the same files; besides, the peak memory of the program run as a process
// on that session with the files and without them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The whole program on the session `input` with the command line `args`, the console into
// a sink whose bytes are counted into `bytes`; whether it ended with status 0 and printed
// nothing on its error stream.
bool run_program(const std::string& input, const std::vector<std::string_view>& args,
                 std::size_t& bytes) {
  const Settings base;
  std::istringstream in(input);
  Sink sink, err_sink;
  std::ostream out(&sink), err(&err_sink);
  const int status = main_program(args, base, in, out, err);
  bytes = sink.bytes();
  return status == 0 && err_sink.bytes() == 0;
}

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
  const auto once = [&](const std::vector<std::string_view>& args, std::size_t& bytes) {
    return run_program(input, args, bytes);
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
  const auto run = [&](bool files) {
    std::size_t bytes = 0;
    return once(files ? files_args : console_args, bytes) && bytes == expected;
  };
  if (!side_by_side(state, files_first, seconds, run, "the simulated session ended otherwise")) {
    return;
  }
  state.counters["console_s"] = benchmark::Counter(seconds[0], benchmark::Counter::kAvgIterations);
  state.counters["files_s"] = benchmark::Counter(seconds[1], benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = seconds[1] / seconds[0];
}

constexpr int kFilesReports = 10000;

// The whole of a file, or nothing when it cannot be read.
std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Bytes put under `name` in `dir` the way the program puts a file: into a temporary file in
// the same folder, written, flushed and closed, then renamed over the name. Every step is
// checked; false when one fails.
bool write_replacing(const std::filesystem::path& dir, const std::string& name,
                     const std::string& bytes) {
  const std::string temp = (dir / ("." + name + ".floor")).string();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), (dir / name).c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

// The peak resident set of the program (ENDOW_PROGRAM, the endow binary) run as a process on
// the session in the file `input`, with `args`, in KiB; nothing when it could not be run or
// did not end with status 0.
//
// The peak is the ru_maxrss that wait4 gives for the program's process. A child of this
// benchmark would not do: the kernel keeps in a process's ru_maxrss the high-water mark of
// the address space it had before its exec, and a child forked from the benchmark starts
// with the benchmark's memory (the files' bytes it holds among them). So a fresh process of
// this binary is started first (main.cpp, --peak-kb-of), small since it has done nothing
// yet; it forks the program, whose ru_maxrss is then its own peak, and prints it.
std::optional<long> program_peak_kb(const std::string& input, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text{"endow_bench", "--peak-kb-of", input, ENDOW_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  long kb = 0;
  int program_status = -1;
  if (std::sscanf(text.c_str(), "%ld %d", &kb, &program_status) != 2 || program_status != 0) {
    return std::nullopt;
  }
  return kb;
}

// What the files session's floor writes and what its peaks are: taken once per process, on
// the first repetition, from one real run.
struct FilesCapture {
  bool ok = false;
  std::string error;
  std::size_t console_bytes = 0;
  // Every file the session writes (the CSV, the page and the charts beside it), by name.
  std::vector<std::pair<std::string, std::string>> files;
  long peak_files_kb = 0, peak_console_kb = 0;
};

// The files session and its floor in turn within every iteration (each first in every
// other one), as BM_simulated_session does. The counters are the seconds of each, their
// ratio, and the program's peak memory with the files and without them. With `new_files`,
// each run writes its files anew: the files of the run before are removed first, outside
// the time; without, each replaces those of the run before, which the file system may
// still be writing out.
void BM_files_session(benchmark::State& state, bool new_files) {
  static const std::string input = reports_session(kFilesReports);
  static const TempDir dir;
  if (dir.path().empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string csv = "--csv=" + (dir.path() / "session.csv").string();
  const std::string html = "--html=" + (dir.path() / "session.html").string();
  const std::vector<std::string_view> console_args{};
  const std::vector<std::string_view> files_args{csv, html};
  const auto once = [&](const std::vector<std::string_view>& args, std::size_t& bytes) {
    return run_program(input, args, bytes);
  };
  static const FilesCapture capture = [&] {
    FilesCapture c;
    std::size_t with_files = 0;
    if (!once(console_args, c.console_bytes) || !once(files_args, with_files) ||
        with_files != c.console_bytes) {
      c.error = "the files session did not end with the stop task, or its console differed"
                " with the files";
      return c;
    }
    std::error_code listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), listed)) {
      if (!entry.is_regular_file()) continue;
      auto bytes = file_bytes(entry.path());
      if (!bytes) {
        c.error = "cannot read back a file of the files session";
        return c;
      }
      c.files.emplace_back(entry.path().filename().string(), std::move(*bytes));
    }
    std::sort(c.files.begin(), c.files.end());
    const auto has = [&](const char* name) {
      return std::any_of(c.files.begin(), c.files.end(),
                         [&](const auto& f) { return f.first == name && !f.second.empty(); });
    };
    if (listed || !has("session.csv") || !has("session.html") || c.files.size() < 3) {
      c.error = "the files session wrote no CSV, no page or no chart";
      return c;
    }
    // The program as a process, on the session from a file, into files of their own.
    const std::string in_path = (dir.path() / "session.in").string();
    std::ofstream in_file(in_path, std::ios::binary);
    in_file << input;
    in_file.close();
    if (!in_file) {
      c.error = "cannot write the session's input";
      return c;
    }
    const auto files = program_peak_kb(in_path, {"--csv=" + (dir.path() / "peak.csv").string(),
                                                 "--html=" + (dir.path() / "peak.html").string()});
    const auto console = program_peak_kb(in_path, {});
    if (!files || !console) {
      c.error = "the program could not be run as a process on the files session";
      return c;
    }
    c.peak_files_kb = *files;
    c.peak_console_kb = *console;
    c.ok = true;
    return c;
  }();
  if (!capture.ok) {
    state.SkipWithError(capture.error.c_str());
    return;
  }
  double seconds[2] = {0.0, 0.0};  // the floor, the files session
  static bool files_first = false;
  const auto run = [&](bool files) {
    std::size_t bytes = 0;
    bool ok = once(files ? files_args : console_args, bytes);
    if (!files) {
      for (const auto& [name, content] : capture.files) {
        ok = write_replacing(dir.path(), name, content) && ok;
      }
    }
    return ok && bytes == capture.console_bytes;
  };
  const auto remove_files = [&] {
    for (const auto& [name, content] : capture.files) {
      std::error_code ignored;
      std::filesystem::remove(dir.path() / name, ignored);
    }
  };
  if (!side_by_side(state, files_first, seconds, run,
                    "the files session or its floor ended otherwise",
                    new_files ? std::function<void()>(remove_files) : std::function<void()>())) {
    return;
  }
  state.counters["floor_s"] = benchmark::Counter(seconds[0], benchmark::Counter::kAvgIterations);
  state.counters["files_s"] = benchmark::Counter(seconds[1], benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = seconds[1] / seconds[0];
  state.counters["peak_files_kb"] = static_cast<double>(capture.peak_files_kb);
  state.counters["peak_console_kb"] = static_cast<double>(capture.peak_console_kb);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("session/reports:16", BM_session, reports_session(16));
  benchmark::RegisterBenchmark("session/reports:48", BM_session, reports_session(48));
  benchmark::RegisterBenchmark("session/regions:8", BM_session, regions_session(8));
  benchmark::RegisterBenchmark("session/regions:24", BM_session, regions_session(24));
  for (const bool new_files : {false, true}) {
    benchmark::RegisterBenchmark(new_files ? "session/new_files:10000" : "session/files:10000",
                                 BM_files_session, new_files)
        ->UseRealTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("session/simulated", BM_simulated_session)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

}  // namespace endow::bench
