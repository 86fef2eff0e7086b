// Runs the benchmarks, then prints the ratios they are judged by, from the times of this
// same run: PEARPC against its floor, SIMPCT against the floor of a trial and its speed-up on
// all threads, the time of one report, one region of the
// scripted session against the sum of the kernel benchmarks it calls, and the simulated
// session with the results' files against the same without them, the files session of
// 10,000 reports against its floor and its peak memory against the same without files.
// Every benchmark is
// repeated (five times unless --benchmark_repetitions says otherwise) and the ratios use
// the fastest repetition of each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The console output of the library, and the times per iteration of every benchmark, one
// for each repetition. A figure is the fastest repetition: on a machine shared with other
// work that is the one least disturbed.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      seconds_[r.benchmark_name()].push_back(r.real_accumulated_time /
                                             static_cast<double>(r.iterations));
      for (const auto& [name, counter] : r.counters) {
        counters_[r.benchmark_name() + "#" + name].push_back(counter.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::optional<double> seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    if (it == seconds_.end()) return std::nullopt;
    return *std::min_element(it->second.begin(), it->second.end());
  }
  // The least value of a counter over the repetitions, or its median.
  std::optional<double> counter(const std::string& name, const std::string& counter,
                                bool median = false) const {
    const auto it = counters_.find(name + "#" + counter);
    if (it == counters_.end()) return std::nullopt;
    std::vector<double> v = it->second;
    if (!median) return *std::min_element(v.begin(), v.end());
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
  }
  // The largest value of a counter over the repetitions.
  std::optional<double> largest(const std::string& name, const std::string& counter) const {
    const auto it = counters_.find(name + "#" + counter);
    if (it == counters_.end()) return std::nullopt;
    return *std::max_element(it->second.begin(), it->second.end());
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::vector<double>> counters_;
};

double us(double seconds) { return seconds * 1e6; }

void print_floor_ratios(const Collector& c) {
  bool header = false;
  for (const char* name : {"normal", "type_VI", "type_I"}) {
    const auto pearpc = c.seconds(std::string("PEARPC/") + name);
    const auto floor = c.seconds(std::string("floor/") + name);
    if (!pearpc || !floor) continue;
    if (!header) std::printf("\nPEARPC / floor (target: at most 1.5)\n");
    header = true;
    const double ratio = *pearpc / *floor;
    std::printf("  %-8s %8.3f us / %8.3f us = %5.2f  %s\n", name, us(*pearpc), us(*floor), ratio,
                ratio <= 1.5 ? "met" : "MISSED");
  }
}

// Time of one repeated task: the difference of two sessions that differ only in the
// number of repetitions, divided by the difference of those numbers.
std::optional<double> per_task(const Collector& c, const std::string& family, int few, int many) {
  const auto a = c.seconds(family + ":" + std::to_string(few));
  const auto b = c.seconds(family + ":" + std::to_string(many));
  if (!a || !b) return std::nullopt;
  return (*b - *a) / (many - few);
}

// What one region of the scripted session calls: nine fits (the five factors, three size
// classes and the refit of their sum), each with the 99.5 % point and the truncated moments
// of its lognormal law; PEARPC for the refit (the sum of the classes is a type I curve) and
// for the report (a type VI curve); and ENDMOM. The lesser routines (SHAPE, SUMMO, RNDSIG,
// QUNC) are left to the overhead.
std::optional<double> region_kernels(const Collector& c) {
  const auto fit = c.seconds("FITLAW/lognormal");
  const auto qnt = c.seconds("LAWQNT");
  const auto trn = c.seconds("TRNMOM");
  const auto type_I = c.seconds("PEARPC/type_I");
  const auto type_VI = c.seconds("PEARPC/type_VI");
  const auto endmom = c.seconds("ENDMOM");
  if (!fit || !qnt || !trn || !type_I || !type_VI || !endmom) return std::nullopt;
  return 9.0 * (*fit + *qnt + *trn) + *type_I + *type_VI + *endmom;
}

void print_session_figures(const Collector& c) {
  if (const auto report = per_task(c, "session/reports", 16, 48)) {
    std::printf("\nOne endowment report into memory: %.3f us\n", us(*report));
  }
  const auto region = per_task(c, "session/regions", 8, 24);
  const auto kernels = region_kernels(c);
  if (region) std::printf("\nOne scripted region in process: %.3f us\n", us(*region));
  if (kernels) {
    std::printf("Sum of its kernels: %.3f us (9 x (FITLAW/lognormal + LAWQNT + TRNMOM)"
                " + PEARPC/type_I + PEARPC/type_VI + ENDMOM)\n", us(*kernels));
  }
  if (region && kernels) {
    const double ratio = *region / *kernels;
    std::printf("Region / kernels (target: at most 3): %.2f  %s\n", ratio,
                ratio <= 3.0 ? "met" : "MISSED");
  }
  // The two kinds of session take turns within each repetition: the ratio is the median of
  // the repetitions' ratios, each of two times taken side by side.
  const std::string simulated = "session/simulated/real_time";
  const auto console = c.counter(simulated, "console_s");
  const auto files = c.counter(simulated, "files_s");
  const auto ratio = c.counter(simulated, "ratio", true);
  if (console && files && ratio) {
    std::printf("\nSimulated session in process (4 regions, 10^7 trials each): %.1f ms alone,"
                " %.1f ms with --csv --html; ratio (median of the repetitions; target: at most"
                " 1.10) %.3f  %s\n",
                *console * 1e3, *files * 1e3, *ratio, *ratio <= 1.10 ? "met" : "MISSED");
  }
  // The files session (session_bench.cpp): its time against its floor, side by side in
  // each repetition, and its peak memory as a process against the same without files.
  const std::string reports = "session/files:10000/iterations:1/real_time";
  for (const bool new_files : {false, true}) {
    const std::string name =
        new_files ? "session/new_files:10000/iterations:1/real_time" : reports;
    const auto files_s = c.counter(name, "files_s", true);
    const auto floor_s = c.counter(name, "floor_s", true);
    const auto files_ratio = c.counter(name, "ratio", true);
    if (files_s && floor_s && files_ratio) {
      std::printf("\nSession of 10,000 reports in process with --csv --html, %s: %.1f ms; its"
                  " floor (the session without files, then the bytes of every file it writes,"
                  " the CSV, the page and the charts, written from memory) %.1f ms (each the"
                  " median of its repetitions)\nfiles"
                  " session / floor (median of the repetitions; target: at most 1.5) %.3f  %s\n",
                  new_files ? "every file new" : "every file replacing the last run's",
                  *files_s * 1e3, *floor_s * 1e3, *files_ratio,
                  *files_ratio <= 1.5 ? "met" : "MISSED");
    }
  }
  const auto peak_files = c.counter(reports, "peak_files_kb");
  const auto peak_console = c.counter(reports, "peak_console_kb");
  if (peak_files && peak_console && *peak_console > 0) {
    const double ratio = *peak_files / *peak_console;
    std::printf("Peak memory of that session as a process: %.0f KiB with --csv --html, %.0f KiB"
                " without; ratio (target: at most 2) %.2f  %s\n",
                *peak_files, *peak_console, ratio, ratio <= 2.0 ? "met" : "MISSED");
  }
}

// For each kind of region (simulation_bench.cpp): SIMPCT per trial on one thread at 10^7
// trials against the floor of a trial of that kind, the two in turn within each iteration
// (the median of the repetitions' medians of their iterations' ratios, and the least and
// the largest of those ratios over every repetition), the speed-up of all threads over one
// at 10^6, 10^7 and 10^8 trials, and the passes over the trials at 10^6 and 10^7.
void print_simulation_figures(const Collector& c) {
  const unsigned all = std::max(1u, std::thread::hardware_concurrency());
  const long sizes[3] = {1000000L, 10000000L, 100000000L};
  bool header = false;
  for (int k = 0;; ++k) {
    const std::string kind = "kind:" + std::to_string(k);
    const std::string beside = "SIMPCT_beside_floor/" + kind + "/iterations:8/real_time";
    const auto floor_ns = c.counter(beside, "floor_ns", true);
    const auto simpct_ns = c.counter(beside, "simpct_ns", true);
    const auto ratio = c.counter(beside, "ratio", true);
    const auto generated_ns = c.counter(beside, "generated_ns", true);
    const auto ratio_generated = c.counter(beside, "ratio_generated", true);
    const auto least = c.counter(beside, "ratio_least");
    const auto most = c.largest(beside, "ratio_most");
    if (!floor_ns || !simpct_ns || !ratio || !generated_ns || !ratio_generated || !least ||
        !most) {
      break;
    }
    const auto name = [&](long N, unsigned threads) {
      return "SIMPCT/" + kind + "/N:" + std::to_string(N) + "/threads:" + std::to_string(threads) +
             "/real_time";
    };
    if (!header) {
      std::printf("\nSIMPCT by kind of region: per trial on one thread at 10^7 trials / floor of"
                  " a trial of its kind, the two in turn (the median of the repetitions' medians"
                  " of the ratios of their pairs; target: at most 1.25), and the least and the"
                  " largest ratio of a pair; speed-up on %u threads (target:"
                  " at least %.1f at 10^6, %.1f at 10^7 and 10^8); passes at 10^6 and 10^7"
                  " (target: 1); the floor with the generator beside it, and SIMPCT against"
                  " that (no target)\n  kind  floor ns  SIMPCT ns  ratio         pairs       "
                  " speed-up 10^6   10^7   10^8   passes  floor+generator ns  ratio\n", all,
                  0.5 * all, 0.7 * all);
    }
    header = true;
    std::printf("  %4d  %8.2f  %9.2f  %5.2f %-6s  %4.2f-%4.2f    ", k, *floor_ns, *simpct_ns,
                *ratio, *ratio <= 1.25 ? "met" : "MISSED", *least, *most);
    for (int i = 0; i < 3; ++i) {
      const auto a = c.seconds(name(sizes[i], 1));
      const auto b = all > 1 ? c.seconds(name(sizes[i], all)) : a;
      if (!a || !b) {
        std::printf("      -");
        continue;
      }
      const double speedup = *a / *b;
      std::printf(" %5.1f%s", speedup, speedup >= (i == 0 ? 0.5 : 0.7) * all ? " " : "!");
    }
    std::printf("  ");
    for (int i = 0; i < 2; ++i) {
      const auto p = c.counter(name(sizes[i], all), "passes");
      std::printf(" %s", p ? std::to_string(static_cast<int>(*p)).c_str() : "-");
    }
    std::printf("    %18.2f  %5.2f\n", *generated_ns, *ratio_generated);
  }
  if (header) std::printf("  (! marks a speed-up below its target)\n");
}

// JOINTT per trial against the floor of its trial on one thread, and the time of 10^8
// trials of 3 regions on all threads.
void print_joint_figures(const Collector& c) {
  const unsigned all = std::max(1u, std::thread::hardware_concurrency());
  bool header = false;
  for (const int n : {3, 10}) {
    for (const int pairs : {0, 1}) {
      const std::string args = "regions:" + std::to_string(n) + "/pairs:" + std::to_string(pairs);
      // JOINTT at 10^6 on one thread and the floor, the two in turn (the medians of the
      // repetitions).
      const std::string beside = "JOINTT_beside_floor/" + args + "/iterations:2/real_time";
      const auto one = c.counter(beside, "jointt_ns", true);
      const auto floor = c.counter(beside, "floor_ns", true);
      const auto ratio = c.counter(beside, "ratio", true);
      const auto big = c.seconds("JOINTT/" + args + "/N:100000000/threads:" + std::to_string(all) + "/real_time");
      if (!one || !floor || !ratio) continue;
      if (!header) {
        std::printf("\nJOINTT per trial at 10^6 on one thread / floor of its trial, the two in turn"
                    " (medians of the repetitions; target: at most 2)\n");
      }
      header = true;
      std::printf("  %-18s %7.1f ns / %7.1f ns = %5.2f  %s", args.c_str(), *one, *floor, *ratio,
                  *ratio <= 2.0 ? "met" : "MISSED");
      if (big) {
        std::printf("   10^8 trials on %u threads: %7.0f ms%s", all, *big * 1e3,
                    n == 3 ? (*big <= 1.5 ? " (target 1500: met)" : " (target 1500: MISSED)") : "");
      }
      // Passes over the trials at 10^6, 10^7 and 10^8 on all threads (target: 1 at any N).
      std::printf("   passes");
      for (const char* N : {"1000000", "10000000", "100000000"}) {
        const auto p = c.counter("JOINTT/" + args + "/N:" + N + "/threads:" + std::to_string(all) +
                                     "/real_time", "passes");
        std::printf(" %s", p ? std::to_string(static_cast<int>(*p)).c_str() : "-");
      }
      std::printf("\n");
    }
  }
}

// endow_bench --peak-kb-of INPUT PROGRAM ARGS...: runs PROGRAM ARGS as a child, its standard
// input the file INPUT and its output and errors /dev/null, and prints its peak resident set
// in KiB (ru_maxrss from wait4) and its exit status. The files session's benchmark starts
// this as a fresh process, so that the peak is the program's own (session_bench.cpp).
int peak_of(char** argv) {
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int in = ::open(argv[0], O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
        ::dup2(null, STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return 1;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return std::printf("%ld %d\n", usage.ru_maxrss, code) > 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--peak-kb-of") == 0) return peak_of(argv + 2);
  // Five repetitions unless the command line asks otherwise (a later flag wins).
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  args.insert(args.begin() + 1, repetitions);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  print_floor_ratios(collector);
  print_session_figures(collector);
  print_simulation_figures(collector);
  print_joint_figures(collector);
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
