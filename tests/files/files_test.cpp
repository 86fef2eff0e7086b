// The built program's files as a user meets them: the program is run as a child in a
// folder of its own, with its console on a file, a pipe, a closed pipe or /dev/full, under
// `ulimit -f`, and interrupted by a signal. Every case states the exit status, the exact
// standard error, the files the folder holds afterwards (no temporary file among them) and
// what they hold.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "results/output_file.h"
#include "support/files.h"

namespace endow {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// A fresh folder for one case, removed afterwards.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : path_(fs::path(::testing::TempDir()) / ("endow_files_" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  // The names in the folder.
  std::set<std::string> names() const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(path_)) n.insert(e.path().filename().string());
    return n;
  }

 private:
  fs::path path_;
};

enum class Console { File, Pipe, ClosedPipe, Full };

struct Launch {
  std::vector<std::string> args;
  std::string input;                 // the standard input's bytes (a file "in.txt")
  Console console = Console::File;   // File: "out.txt" in the folder
  long file_limit = -1;              // RLIMIT_FSIZE in bytes, -1: none
  bool ignore_xfsz = false;          // started with SIGXFSZ ignored
  bool input_pipe = false;           // standard input a pipe the test writes (see Child)
  bool ignore_pipe = false;          // started with SIGPIPE ignored
  int mask = -1;                     // the file mode creation mask, -1: the test's own
};

// The program started in the folder.
class Child {
 public:
  Child(const Folder& folder, const Launch& l) : folder_(folder) {
    if (!l.input_pipe) folder.write("in.txt", l.input);
    int err_pipe[2], out_pipe[2] = {-1, -1}, in_pipe[2] = {-1, -1};
    if (::pipe(err_pipe) != 0) ADD_FAILURE() << "pipe";
    if ((l.console == Console::Pipe || l.console == Console::ClosedPipe) && ::pipe(out_pipe) != 0) {
      ADD_FAILURE() << "pipe";
    }
    if (l.input_pipe && ::pipe(in_pipe) != 0) ADD_FAILURE() << "pipe";
    if (l.console == Console::ClosedPipe) {
      ::close(out_pipe[0]);
      out_pipe[0] = -1;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder.path().c_str()) != 0) _exit(126);
      const int in = l.input_pipe ? in_pipe[0] : ::open("in.txt", O_RDONLY);
      int out = -1;
      switch (l.console) {
        case Console::File: out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
        case Console::Pipe:
        case Console::ClosedPipe: out = out_pipe[1]; break;
        case Console::Full: out = ::open("/dev/full", O_WRONLY); break;
      }
      if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err_pipe[1], 2) < 0) {
        _exit(126);
      }
      for (const int fd : {in_pipe[1], out_pipe[0], err_pipe[0]}) {
        if (fd >= 0) ::close(fd);
      }
      // The dispositions a shell gives a program it starts in the foreground.
      for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
      ::signal(SIGXFSZ, l.ignore_xfsz ? SIG_IGN : SIG_DFL);
      if (l.ignore_pipe) ::signal(SIGPIPE, SIG_IGN);
      if (l.file_limit >= 0) {
        const rlimit r{static_cast<rlim_t>(l.file_limit), static_cast<rlim_t>(l.file_limit)};
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      if (l.mask >= 0) ::umask(static_cast<mode_t>(l.mask));
      ::unsetenv("ENDOW_THREADS");
      ::unsetenv("ENDOW_ACCESS_CODE");
      std::vector<std::string> copies = l.args;
      std::string program = ENDOW_PROGRAM;
      std::vector<char*> argv{program.data()};
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      _exit(127);
    }
    ::close(err_pipe[1]);
    err_fd_ = err_pipe[0];
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    out_fd_ = out_pipe[0];
    if (l.input_pipe) {
      ::close(in_pipe[0]);
      in_fd_ = in_pipe[1];
    }
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {err_fd_, out_fd_, in_fd_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void type(const std::string& text) {
    ASSERT_EQ(::write(in_fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void signal(int s) { ::kill(pid_, s); }

  // Waits (at most 20 s) until the console file holds `text`.
  bool console_shows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (read_file(folder_ / "out.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Reads standard error (and the console pipe) to their end; the exit status, or 1000 +
  // the signal that killed the program.
  int finish() {
    std::vector<pollfd> fds;
    for (const int fd : {err_fd_, out_fd_}) {
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    while (!fds.empty()) {
      if (::poll(fds.data(), fds.size(), 30000) <= 0) {
        ADD_FAILURE() << "the program did not end within 30 s";
        ::kill(pid_, SIGKILL);
        break;
      }
      for (std::size_t i = 0; i < fds.size();) {
        char buf[4096];
        const ssize_t n = (fds[i].revents & (POLLIN | POLLHUP)) != 0 ? ::read(fds[i].fd, buf, sizeof buf) : -2;
        if (n > 0) (fds[i].fd == err_fd_ ? err_ : out_).append(buf, static_cast<std::size_t>(n));
        if (n == 0 || n == -1) {
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        ++i;
      }
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }
  const std::string& err() const { return err_; }
  const std::string& out() const { return out_; }

 private:
  const Folder& folder_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int err_fd_ = -1, out_fd_ = -1, in_fd_ = -1;
  std::string err_, out_;
};

std::string golden(const std::string& name) {
  return read_file(fs::path(ENDOW_GOLDEN_DIR) / (name + ".in"));
}

const std::string kHint = " (try 'endow --help')\n";
const std::string kLastRow = ",,,,run,,interrupted,,,,";

std::string mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%c%04o", S_ISREG(st.st_mode) ? '-' : S_ISLNK(st.st_mode) ? 'l' : '?',
                static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

// The cases of the file rules and of the write errors, one reproducer each. `files` names
// every file the folder holds afterwards besides in.txt and out.txt (the console file)
// with what it holds: "=TEXT" exactly TEXT, "^TEXT" starting with TEXT, "$TEXT" ending with
// it, "!TEXT" without it, "*" anything.
struct Case {
  std::string name;
  std::function<void(const Folder&)> setup;
  Launch launch;
  int status;
  std::string err;
  std::map<std::string, std::string> files;
};

void expect_files(const Folder& f, const std::map<std::string, std::string>& files,
                  const std::string& what) {
  std::set<std::string> want{"in.txt"};
  if (fs::exists(f.path() / "out.txt")) want.insert("out.txt");
  for (const auto& [name, content] : files) want.insert(name);
  EXPECT_EQ(f.names(), want) << what << ": the files of the folder";
  for (const auto& [name, content] : files) {
    const std::string text = read_file(f.path() / name);
    const std::string body = content.substr(1);
    switch (content[0]) {
      case '=': EXPECT_EQ(text, body) << what << ": " << name; break;
      case '^': EXPECT_TRUE(text.starts_with(body)) << what << ": " << name << " holds " << text.substr(0, 200); break;
      case '$': EXPECT_TRUE(text.ends_with(body)) << what << ": " << name << " ends " << text.substr(text.size() > 200 ? text.size() - 200 : 0); break;
      case '!': EXPECT_EQ(text.find(body), std::string::npos) << what << ": " << name; break;
      default: break;
    }
  }
}

const std::string kCsvHead = "^region,region_name,report,entry,table,item,quantity,level,unit,value,text\n";
const std::string kOld = "=old\n";
const std::string kJudged = "region,factor,low,mode,high\nEAST,A,1,2,3\n";
const std::string kWritten =
    "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,class high\n"
    "EAST,A,,1,5,95,1,2,3,,,\n";

TEST(Files, Table) {
  const std::string stop = golden("start_stop");
  const std::string three = golden("three_regions");
  const std::string long_name = std::string(251, 'n') + ".csv";    // 255 bytes
  const std::string long_page = std::string(240, 'p') + ".html";   // charts of 267 bytes
  const auto old = [](std::vector<std::string> names) {
    return [names](const Folder& f) {
      for (const std::string& n : names) f.write(n, "old\n");
    };
  };
  const Case cases[] = {
      // Two outputs, or an output and an input, that are the same file.
      {"csv and html", nullptr, {{"--csv=x", "--html=x"}, stop}, 2,
       "endow: the file 'x' of --html is the file 'x' of --csv" + kHint, {}},
      {"save and csv", old({"x"}), {{"--save=x", "--csv=./x"}, stop}, 2,
       "endow: the file './x' of --csv is the file 'x' of --save" + kHint, {{"x", kOld}}},
      {"a hard link", [](const Folder& f) { f.write("a", "old\n"); fs::create_hard_link(f / "a", f / "b"); },
       {{"--csv=a", "--html=b"}, stop}, 2, "endow: the file 'b' of --html is the file 'a' of --csv" + kHint,
       {{"a", kOld}, {"b", kOld}}},
      {"csv named like a chart", nullptr, {{"--html=p.html", "--csv=p-region-1.svg"}, stop}, 2,
       "endow: the file 'p-region-1.svg' of --csv is named like a chart of the page 'p.html' of --html" + kHint, {}},
      {"save named like a later report's shares chart", nullptr,
       {{"--html=p.html", "--save=p-region-2-3-shares.svg"}, stop}, 2,
       "endow: the file 'p-region-2-3-shares.svg' of --save is named like a chart of the page 'p.html' of --html" + kHint, {}},
      {"the pairs file a chart by another name", [](const Folder& f) { f.write("p-totals.svg", "old\n"); fs::create_symlink("p-totals.svg", f / "l.csv"); },
       {{"--simulate=1000", "--html=p.html", "--correlation-pairs=l.csv"}, stop}, 2,
       "endow: the file 'l.csv' of --correlation-pairs is the chart 'p-totals.svg' of --html" + kHint,
       {{"p-totals.svg", kOld}, {"l.csv", kOld}}},
      {"an existing chart with another hard link", [](const Folder& f) { f.write("p-totals.svg", "old\n"); fs::create_hard_link(f / "p-totals.svg", f / "c.csv"); },
       {{"--html=p.html", "--csv=c.csv"}, stop}, 2,
       "endow: cannot replace the chart 'p-totals.svg' of --html: it has 2 hard links, which a new file in its place would not keep" + kHint,
       {{"p-totals.svg", kOld}, {"c.csv", kOld}}},
      {"save is the pairs file", [](const Folder& f) { f.write("pairs.csv", "A,B,0.5\n"); },
       {{"--simulate=1000", "--correlation-pairs=pairs.csv", "--save=pairs.csv"}, stop}, 2,
       "endow: the file 'pairs.csv' of --save is the file 'pairs.csv' of --correlation-pairs" + kHint,
       {{"pairs.csv", "=A,B,0.5\n"}}},
      {"csv is the pairs file through a link", [](const Folder& f) { f.write("pairs.csv", "A,B,0.5\n"); fs::create_symlink("pairs.csv", f / "l.csv"); },
       {{"--simulate=1000", "--correlation-pairs=l.csv", "--csv=pairs.csv"}, stop}, 2,
       "endow: the file 'pairs.csv' of --csv is the file 'l.csv' of --correlation-pairs" + kHint,
       {{"pairs.csv", "=A,B,0.5\n"}, {"l.csv", "=A,B,0.5\n"}}},
      {"write-judgements is the judgements file through a link",
       [](const Folder& f) { f.write("j.csv", kJudged); fs::create_symlink("j.csv", f / "l.csv"); },
       {{"--judgements=l.csv", "--write-judgements=j.csv"}, ""}, 2,
       "endow: the file 'j.csv' of --write-judgements is the file 'l.csv' of --judgements" + kHint,
       {{"j.csv", "=" + kJudged}, {"l.csv", "=" + kJudged}}},
      {"write-judgements is the standard input", nullptr, {{"--write-judgements=in.txt"}, stop}, 2,
       "endow: the file 'in.txt' of --write-judgements is the standard input" + kHint, {}},
      {"write-judgements a symbolic link", [](const Folder& f) { f.write("t", "old\n"); fs::create_symlink("t", f / "l"); },
       {{"--write-judgements=l"}, stop}, 2, "endow: cannot create 'l': it is a symbolic link" + kHint,
       {{"t", kOld}, {"l", kOld}}},
      {"write-judgements named like a chart", nullptr, {{"--html=p.html", "--write-judgements=p-totals.svg"}, stop}, 2,
       "endow: the file 'p-totals.svg' of --write-judgements is named like a chart of the page 'p.html' of --html" + kHint, {}},
      {"a session from the judgements file, its judgements written", [](const Folder& f) { f.write("j.csv", kJudged); },
       {{"--judgements=j.csv", "--write-judgements=w.csv", "--save=s"}, "not read\n"}, 0,
       "endow: region 1 (EAST): FRACTION not judged, kept at its start-up value 1\n"
       "endow: region 1 (EAST): TONNAGE not judged, kept at its start-up value 1\n"
       "endow: region 1 (EAST): % GRADE not judged, kept at its start-up value 1\n"
       "endow: region 1 (EAST): PR(OCCUR) not judged, kept at its start-up value 1\n",
       {{"j.csv", "=" + kJudged}, {"w.csv", "=" + kWritten}, {"s", "=R\nEAST\nA\n1 2 3\nU\nS\n"}}},
      {"write-judgements on /dev/full", old({"x.csv"}), {{"--write-judgements=/dev/full", "--csv=x.csv"}, stop}, 3,
       "endow: cannot write '/dev/full': No space left on device\n", {{"x.csv", kOld}}},
      {"write-judgements interrupted by a closed pipe", nullptr,
       {{"--write-judgements=w.csv"}, golden("one_region"), Console::ClosedPipe}, 141, "",
       {{"w.csv", "^region,factor,"}}},
      {"csv is the console file", nullptr, {{"--csv=out.txt"}, stop}, 2,
       "endow: the file 'out.txt' of --csv is the standard output" + kHint, {}},
      // Links, devices, modes and names near the limit.
      {"csv a symbolic link", [](const Folder& f) { f.write("t", "old\n"); fs::create_symlink("t", f / "l"); },
       {{"--csv=l"}, stop}, 2, "endow: cannot create 'l': it is a symbolic link" + kHint,
       {{"t", kOld}, {"l", kOld}}},
      {"save a symbolic link", [](const Folder& f) { f.write("t", "old\n"); fs::create_symlink("t", f / "l"); },
       {{"--save=l"}, stop}, 2, "endow: cannot create the file 'l' of --save: it is a symbolic link" + kHint,
       {{"t", kOld}, {"l", kOld}}},
      {"an existing chart a symbolic link", [](const Folder& f) { f.write("t", "old\n"); fs::create_symlink("t", f / "p-region-1.svg"); },
       {{"--html=p.html"}, stop}, 2,
       "endow: cannot replace the chart 'p-region-1.svg' of --html: it is a symbolic link" + kHint,
       {{"t", kOld}, {"p-region-1.svg", kOld}}},
      {"csv with another hard link", [](const Folder& f) { f.write("a", "old\n"); fs::create_hard_link(f / "a", f / "b"); },
       {{"--csv=a"}, stop}, 2,
       "endow: cannot create 'a': it has 2 hard links, which a new file in its place would not keep" + kHint,
       {{"a", kOld}, {"b", kOld}}},
      {"devices written in place", nullptr,
       {{"--csv=/dev/null", "--html=/dev/null", "--save=/dev/null"}, stop}, 0, "", {}},
      {"a name of 255 bytes", nullptr, {{"--csv=" + long_name, "--save=s"}, stop}, 0, "",
       {{long_name, kCsvHead}, {"s", "=S\n"}}},
      {"a page whose charts' names are too long", nullptr, {{"--html=" + long_page}, stop}, 2,
       "endow: the name of the page '" + long_page + "' of --html leaves no room for the names of its charts: '" +
           std::string(240, 'p') + "-region-50-9999-assessors-A.svg' would be longer than the 255 bytes a file name may have" + kHint,
       {}},
      {"a temporary file left by a killed run", [](const Folder& f) { f.write(results::OutputFile::temporary_name("x.csv"), std::string(100000, '\x01')); },
       {{"--csv=x.csv"}, stop}, 0, "", {{"x.csv", "!\x01"}}},
      // Write errors: nothing under the name, the old file as it was.
      {"console on /dev/full", old({"x.csv", "s"}), {{"--csv=x.csv", "--save=s"}, stop, Console::Full}, 3,
       "endow: cannot write the standard output: No space left on device\n", {{"x.csv", kOld}, {"s", kOld}}},
      {"save on /dev/full", old({"x.csv"}), {{"--save=/dev/full", "--csv=x.csv"}, stop}, 3,
       "endow: cannot write '/dev/full': No space left on device\n", {{"x.csv", kOld}}},
      {"ulimit -f, SIGXFSZ ignored", old({"x.csv", "x.html"}),
       {{"--csv=x.csv", "--html=x.html"}, three, Console::File, 8192, true}, 3,
       "endow: cannot write 'x.csv': File too large\n", {{"x.csv", kOld}, {"x.html", kOld}}},
      {"ulimit -f, SIGXFSZ as started", old({"x.csv", "x.html"}),
       {{"--csv=x.csv", "--html=x.html"}, three, Console::File, 8192, false}, 3,
       "endow: cannot write 'x.csv': File too large\n", {{"x.csv", kOld}, {"x.html", kOld}}},
      {"ulimit -f on the page", nullptr, {{"--html=x.html"}, three, Console::File, 16384, false}, 3,
       "endow: cannot write 'x.html': File too large\n", {}},
      // A closed pipe ends the run as an interruption: the files complete, and marked.
      {"console on a closed pipe", nullptr, {{"--csv=x.csv", "--save=s"}, stop, Console::ClosedPipe}, 141, "",
       {{"x.csv", "$" + kLastRow + "SIGPIPE\n"}, {"s", "=S\n"}}},
      {"console on a closed pipe, SIGPIPE ignored", nullptr,
       {{"--csv=x.csv"}, stop, Console::ClosedPipe, -1, false, false, true}, 141, "",
       {{"x.csv", "$" + kLastRow + "SIGPIPE\n"}}},
  };
  for (const Case& c : cases) {
    Folder f("table");
    if (c.setup) c.setup(f);
    Child child(f, c.launch);
    EXPECT_EQ(child.finish(), c.status) << c.name << ": " << child.err();
    EXPECT_EQ(child.err(), c.err) << c.name;
    expect_files(f, c.files, c.name);
    if (c.status == 2) {
      EXPECT_EQ(read_file(f / "out.txt"), "") << c.name << ": nothing read";
    }
  }
}

// An existing file's mode is the new file's; a read-only one is refused, as the shell
// would, unless the run may write it anyway (root), which keeps it read-only.
TEST(Files, TheModeOfAnExistingFileStays) {
  for (const auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0444)}) {
    Folder f("mode");
    f.write("x.csv", "old\n");
    fs::permissions(f / "x.csv", mode);
    Child child(f, {{"--csv=x.csv"}, golden("start_stop")});
    const int status = child.finish();
    char want[8];
    std::snprintf(want, sizeof want, "-%04o", static_cast<unsigned>(mode));
    EXPECT_EQ(mode_of(f / "x.csv"), want);
    if (mode == fs::perms(0444) && ::geteuid() != 0) {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(child.err(), "endow: cannot create 'x.csv': Permission denied" + kHint);
      EXPECT_EQ(read_file(f / "x.csv"), "old\n");
    } else {
      EXPECT_EQ(status, 0) << child.err();
      EXPECT_TRUE(read_file(f / "x.csv").starts_with(kCsvHead.substr(1)));
    }
  }
}

// A new file, the CSV, the page or a chart, has the permissions the mask leaves of 0644,
// as one a shell creates; a chart replacing one keeps that one's.
TEST(Files, NewFilesTakeTheMask) {
  for (const int mask : {022, 027, 077, 0}) {
    Folder f("mask");
    f.write("x-region-1-swings.svg", "old\n");
    fs::permissions(f / "x-region-1-swings.svg", fs::perms(0604));
    Launch l{{"--csv=x.csv", "--html=x.html"}, golden("sensitivity")};
    l.mask = mask;
    Child child(f, l);
    ASSERT_EQ(child.finish(), 0) << child.err();
    char want[8];
    std::snprintf(want, sizeof want, "-%04o", static_cast<unsigned>(0644 & ~mask));
    for (const char* name : {"x.csv", "x.html", "x-region-1.svg"}) {
      EXPECT_EQ(mode_of(f / name), want) << name << " under the mask " << mask;
    }
    EXPECT_EQ(mode_of(f / "x-region-1-swings.svg"), "-0604") << mask;
    EXPECT_NE(read_file(f / "x-region-1-swings.svg"), "old\n");
  }
}

// A FIFO is written in place: the reader gets the CSV, and the FIFO stays one.
TEST(Files, AFifoIsWrittenInPlace) {
  Folder f("fifo");
  ASSERT_EQ(::mkfifo((f / "x.csv").c_str(), 0644), 0);
  std::string got;
  std::thread reader([&] { got = read_file(f / "x.csv"); });
  Child child(f, {{"--csv=x.csv"}, golden("start_stop")});
  EXPECT_EQ(child.finish(), 0) << child.err();
  reader.join();
  EXPECT_TRUE(got.starts_with(kCsvHead.substr(1))) << got;
  EXPECT_TRUE(fs::is_fifo(f / "x.csv"));
}

// A page on a FIFO is written in place as a whole, its sections copied from the spool
// through the program rather than by the kernel (which copies between regular files only):
// it holds every section and every chart that its chart files beside it hold.
TEST(Files, APageOnAFifoIsWholeWithItsCharts) {
  Folder f("fifo_page");
  ASSERT_EQ(::mkfifo((f / "x.html").c_str(), 0644), 0);
  std::string got;
  std::thread reader([&] { got = read_file(f / "x.html"); });
  const std::string input = golden("sensitivity");
  Child child(f, {{"--html=x.html"}, input});
  EXPECT_EQ(child.finish(), 0) << child.err();
  reader.join();
  EXPECT_TRUE(got.starts_with("<!DOCTYPE html>\n")) << got.substr(0, 100);
  EXPECT_TRUE(got.ends_with("</body>\n</html>\n")) << got.substr(got.size() - std::min<std::size_t>(got.size(), 100));
  std::size_t sections = 0;
  for (std::size_t at = got.find("<section class=\"report\""); at != std::string::npos;
       at = got.find("<section class=\"report\"", at + 1)) {
    ++sections;
  }
  std::size_t reports = 0;
  const std::string lines = "\n" + input;
  for (std::size_t at = lines.find("\nU\n"); at != std::string::npos; at = lines.find("\nU\n", at + 1)) {
    ++reports;
  }
  EXPECT_GT(reports, 1u);
  EXPECT_EQ(sections, reports);
  std::size_t charts = 0;
  for (const std::string& name : f.names()) {
    if (!name.ends_with(".svg")) continue;
    ++charts;
    const std::string svg = read_file(f / name);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    ASSERT_TRUE(svg.starts_with(head)) << name;
    EXPECT_NE(got.find(svg.substr(head.size())), std::string::npos) << name;
  }
  EXPECT_GE(charts, 2 * reports);
  EXPECT_TRUE(fs::is_fifo(f / "x.html"));
}

// A file another run is writing, or that another program holds a lock on, is refused; the
// run writing it is not disturbed.
TEST(Files, AFileAnotherRunWritesIsRefused) {
  Folder f("lock");
  Launch first{{"--save=s", "--csv=x.csv"}, ""};
  first.input_pipe = true;
  Child one(f, first);
  one.type("A\n100 250 600\n");
  // The first run has created its files once it has read its first line.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const std::string option : {"--save=s", "--csv=x.csv"}) {
    Child two(f, {{option}, golden("start_stop"), Console::Pipe});
    EXPECT_EQ(two.finish(), 2);
    EXPECT_EQ(two.err(), "endow: cannot create " +
                             std::string(option == "--save=s" ? "the file 's' of --save" : "'x.csv'") +
                             ": another run is writing it" + kHint);
  }
  one.type("S\n");
  EXPECT_EQ(one.finish(), 0) << one.err();
  EXPECT_EQ(read_file(f / "s"), "A\n100 250 600\nS\n") << "one session, whole";
  EXPECT_TRUE(read_file(f / "x.csv").starts_with(kCsvHead.substr(1)));
  EXPECT_EQ(f.names(), (std::set<std::string>{"in.txt", "s", "x.csv", "out.txt"}));

  f.write("x.csv", "old\n");
  const int held = ::open((f / "x.csv").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Child three(f, {{"--csv=x.csv"}, golden("start_stop"), Console::Pipe});
  EXPECT_EQ(three.finish(), 2);
  EXPECT_EQ(three.err(), "endow: cannot create 'x.csv': another run is writing it" + kHint);
  EXPECT_EQ(read_file(f / "x.csv"), "old\n");
  ::close(held);
}

// Charts that cannot be put in place at the end (folders have taken their names while the
// run went on): the failure told is the first report's, in the page's order, on any number
// of threads; the page is not put in place, the CSV and the earlier reports' charts are.
TEST(Files, TheFirstChartThatFailsIsTold) {
  for (const char* threads : {"1", "8"}) {
    Folder f(std::string("late-") + threads);
    Launch l{{"--simulate=1000", std::string("--threads=") + threads, "--csv=x.csv", "--html=p.html"}, ""};
    l.input_pipe = true;
    Child child(f, l);
    child.type("R\nONE\nA\n1 2 3\nU\nR\nTWO\nU\nR\nTHREE\nU\nR\nFOUR\nU\n");
    // The fourth report is on the console once its percentiles are.
    const auto reports = [&f] {
      const std::string out = read_file(f / "out.txt");
      int n = 0;
      for (std::size_t at = 0; (at = out.find("PEARSON PERCENTILES", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    for (int wait = 0; reports() < 4 && wait < 2000; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(reports(), 4);
    for (const char* chart : {"p-region-2-swings.svg", "p-region-4.svg"}) {
      fs::create_directory(f / chart);
      f.write(std::string(chart) + "/inside", "x\n");
    }
    child.type("S\n");
    EXPECT_EQ(child.finish(), 3) << threads;
    EXPECT_EQ(child.err(), "endow: cannot create 'p-region-2-swings.svg': it is a directory\n")
        << threads << " threads";
    EXPECT_FALSE(fs::exists(f / "p.html")) << threads;
    EXPECT_TRUE(fs::exists(f / "p-region-1-swings.svg")) << threads << ": an earlier report's chart";
    EXPECT_TRUE(read_file(f / "x.csv").starts_with(kCsvHead.substr(1))) << threads;
  }
}

// A signal in the middle of a long simulation: the console file holds everything written
// before it (flushed before the simulation), the files hold every record reported so far
// and say the run was interrupted, the status is 128 + the signal, no temporary is left.
TEST(Files, ASignalEndsALongSimulation) {
  for (const int s : {SIGINT, SIGTERM}) {
    Folder f("signal");
    f.write("x.csv", "old\n");
    Child child(f, {{"--simulate=100000000", "--threads=1", "--csv=x.csv", "--html=x.html", "--save=s"},
                    "A\n100 250 600\nU\nS\n"});
    // The console reaches its file before the simulation: the area's entry and the prompt.
    ASSERT_TRUE(child.console_shows("TRUNCATED TO INTERVAL"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    child.signal(s);
    const int status = child.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "it stops at once";
    const std::string name = s == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_EQ(status, 128 + s) << child.err();
    EXPECT_EQ(child.err(), "endow: interrupted by " + name + "\n");
    EXPECT_EQ(f.names(), (std::set<std::string>{"in.txt", "out.txt", "s", "x.csv", "x.html"}));
    const std::string csv = read_file(f / "x.csv");
    EXPECT_TRUE(csv.ends_with("0,,,1,factor,AREA,truncation applied,,flag,1,\n" + kLastRow + name + "\n"))
        << csv.substr(csv.size() - 200);
    EXPECT_EQ(csv.find("simulated"), std::string::npos) << "the report was never made";
    EXPECT_NE(read_file(f / "x.html").find("interrupted by " + name), std::string::npos);
    EXPECT_EQ(read_file(f / "s"), "A\n100 250 600\nU\n");
    EXPECT_TRUE(read_file(f / "out.txt").ends_with("TO  8.53204E+02\r\n\r\nENTER TASK ? \r\n"))
        << "the prompt of the report, then nothing";
  }
}

// A signal while the program waits for its input (a pipe): the read ends at once.
TEST(Files, ASignalEndsAWaitingRead) {
  for (const int s : {SIGINT, SIGHUP}) {
    Folder f("waiting");
    Launch l{{"--csv=x.csv", "--save=s"}, ""};
    l.input_pipe = true;
    Child child(f, l);
    child.type("A\n100 250 600\n");
    ASSERT_TRUE(child.console_shows("TRUNCATED TO INTERVAL"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    child.signal(s);
    EXPECT_EQ(child.finish(), 128 + s);
    const std::string name = s == SIGINT ? "SIGINT" : "SIGHUP";
    EXPECT_EQ(child.err(), "endow: interrupted by " + name + "\n");
    EXPECT_TRUE(read_file(f / "x.csv").ends_with(kLastRow + name + "\n"));
    EXPECT_EQ(read_file(f / "s"), "A\n100 250 600\n");
    EXPECT_EQ(f.names(), (std::set<std::string>{"out.txt", "s", "x.csv"}));
  }
}

}  // namespace
}  // namespace endow
