// The built program with a pseudo-terminal as its console: a faulty value is typed again,
// the typing shows once (the terminal's own echo, --echo adds nothing), --save keeps the
// accepted lines, and the end of the input (^D) still ends the run. With a file as standard
// input and the terminal as standard output, a fault still ends the run.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/run.h"

namespace endow {
namespace {

// The program run with the slave side of a new pseudo-terminal as its standard input,
// output and error (standard input from `input_file` instead when one is named). The
// terminal echoes what is typed and passes output bytes unchanged (no LF to CR LF).
class Terminal {
 public:
  explicit Terminal(const std::vector<std::string>& args, const std::string& input_file = "") {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    termios t{};
    tcgetattr(slave, &t);
    t.c_lflag |= ICANON | ECHO;
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &t);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(126);
      if (!input_file.empty()) {
        const int in = open(input_file.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
        close(in);
      }
      // The built-in settings, whatever the developer's environment holds.
      unsetenv("ENDOW_ACCESS_CODE");
      unsetenv("ENDOW_THREADS");
      std::vector<char*> argv;
      std::string program = ENDOW_PROGRAM;
      argv.push_back(program.data());
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(slave);
  }

  ~Terminal() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads the terminal until `text` appears after what earlier calls found; false after
  // ten seconds without it, or when the program has closed the terminal.
  bool expect(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::size_t at = seen_.find(text, found_);
      if (at != std::string::npos) {
        found_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
  }

  // Types a line (or a control character) as a person would.
  void type(std::string_view text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Everything up to the program's end, and its exit status (-1 if it did not exit).
  int finish() {
    while (read_some(10000)) {
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Closes the terminal (the program's session gets SIGHUP); its exit status, -1 if it did
  // not exit.
  int hang_up() {
    close(master_);
    master_ = -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& seen() const { return seen_; }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    seen_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string seen_;
  std::size_t found_ = 0;
};

const std::string kTask = "ENTER TASK ? \r\n";
const std::string kArea = "ENTER X( 5.0), MODE AND X(95.0) FOR AREA     \r\n";

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The in-process program at a terminal, as the reference for the bytes it writes.
std::string in_process(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  Settings settings;
  settings.terminal = true;
  run(in, out, settings);
  return out.str();
}

TEST(PseudoTerminal, AFaultyValueIsTypedAgain) {
  const std::string save = testing::TempDir() + "endow_pty_save.txt";
  std::remove(save.c_str());
  const std::vector<std::string> lines = {"A\n", "100 25O 600\n", "100 250 600\n", "S\n"};
  std::string seen;
  {
    Terminal t({"--echo", "--save=" + save});
    ASSERT_TRUE(t.expect(kTask));
    t.type(lines[0]);
    ASSERT_TRUE(t.expect(kArea));
    t.type(lines[1]);
    ASSERT_TRUE(t.expect("ERROR : \"25O\" IS NOT A NUMBER - TYPE IT AGAIN\r\n\r\n" + kArea))
        << t.seen();
    t.type(lines[2]);
    ASSERT_TRUE(t.expect(kTask)) << t.seen();
    t.type(lines[3]);
    EXPECT_EQ(t.finish(), 0) << t.seen();
    seen = t.seen();
  }
  EXPECT_TRUE(seen.ends_with("Stop - Program terminated.\r\n")) << seen;
  // Each typed line shows once, where it was typed: the terminal's echo; without it the
  // bytes are the program's own.
  std::string program_output = seen;
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t at = program_output.find(line, from);
    ASSERT_NE(at, std::string::npos) << line;
    program_output.erase(at, line.size());
    from = at;
    EXPECT_EQ(program_output.find(line, from), std::string::npos) << "shown twice: " << line;
  }
  EXPECT_EQ(program_output, in_process(lines[0] + lines[1] + lines[2] + lines[3]));
  EXPECT_EQ(slurp(save), "A\n100 250 600\nS\n");
  std::remove(save.c_str());
}

// A line of more values than asked is typed again, and a line of too few is answered, below
// the typing, with how many more the read waits for; the save file keeps the lines taken.
TEST(PseudoTerminal, ALineIsReadAsMeant) {
  const std::string save = testing::TempDir() + "endow_pty_meant.txt";
  std::remove(save.c_str());
  const std::vector<std::string> lines = {"A\n", "10,000 50,000 300,000\n", "100 250\n", "600\n",
                                          "S\n"};
  std::string seen;
  {
    Terminal t({"--save=" + save});
    ASSERT_TRUE(t.expect(kTask));
    t.type(lines[0]);
    ASSERT_TRUE(t.expect(kArea));
    t.type(lines[1]);
    ASSERT_TRUE(t.expect("10,000 50,000 300,000\n"  // the terminal's echo
                         "ERROR : THE LINE \"10,000 50,000 300,000\" HOLDS 6 VALUES, NOT 3 - TYPE "
                         "IT AGAIN\r\nNOTE : A COMMA SEPARATES VALUES, AS A BLANK DOES; A NUMBER "
                         "HAS NONE\r\n\r\n" + kArea))
        << t.seen();
    t.type(lines[2]);
    ASSERT_TRUE(t.expect("100 250\nVALUES STILL WANTED : 1\r\n")) << t.seen();
    t.type(lines[3]);
    ASSERT_TRUE(t.expect("600\n----")) << t.seen();
    ASSERT_TRUE(t.expect(kTask)) << t.seen();
    t.type(lines[4]);
    EXPECT_EQ(t.finish(), 0) << t.seen();
    seen = t.seen();
  }
  // Without the terminal's echo of each line, the bytes are the in-process program's.
  std::string program_output = seen;
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t at = program_output.find(line, from);
    ASSERT_NE(at, std::string::npos) << line;
    program_output.erase(at, line.size());
    from = at;
  }
  std::string all;
  for (const std::string& line : lines) all += line;
  EXPECT_EQ(program_output, in_process(all));
  EXPECT_EQ(slurp(save), "A\n100 250\n600\nS\n");
  std::remove(save.c_str());
}

TEST(PseudoTerminal, TheEndOfTheInputEndsTheRun) {
  Terminal t({});
  ASSERT_TRUE(t.expect(kTask));
  t.type("A\n");
  ASSERT_TRUE(t.expect(kArea));
  t.type("\x04");  // ^D at the start of a line: the end of the input
  EXPECT_EQ(t.finish(), 1);
  EXPECT_TRUE(t.seen().ends_with(kArea + "ERROR : END OF INPUT - PROGRAM TERMINATED\r\n"))
      << t.seen();
}

// Ctrl-C at the prompt, and a terminal closed under the program, end the run at once with
// 128 + the signal; the files hold the session up to it and say it was interrupted.
TEST(PseudoTerminal, CtrlCOrAClosedTerminalEndsTheRunWithItsFiles) {
  const std::string save = testing::TempDir() + "endow_pty_interrupted.txt";
  const std::string csv = testing::TempDir() + "endow_pty_interrupted.csv";
  for (const bool hang_up : {false, true}) {
    std::remove(save.c_str());
    std::remove(csv.c_str());
    Terminal t({"--save=" + save, "--csv=" + csv});
    ASSERT_TRUE(t.expect(kTask));
    t.type("A\n");
    ASSERT_TRUE(t.expect(kArea));
    t.type("100 2");  // half a line typed
    int status = -1;
    if (hang_up) {
      status = t.hang_up();
    } else {
      t.type("\x03");
      status = t.finish();
      EXPECT_TRUE(t.seen().ends_with("endow: interrupted by SIGINT\n")) << t.seen();
    }
    EXPECT_EQ(status, 128 + (hang_up ? SIGHUP : SIGINT));
    EXPECT_EQ(slurp(save), "A\n") << "the lines accepted before";
    const std::string rows = slurp(csv);
    EXPECT_TRUE(rows.ends_with(std::string(",,,,run,,interrupted,,,,") + (hang_up ? "SIGHUP" : "SIGINT") + "\n"))
        << rows;
  }
  std::remove(save.c_str());
  std::remove(csv.c_str());
}

TEST(PseudoTerminal, FromAFileAFaultEndsTheRun) {
  const std::string input = testing::TempDir() + "endow_pty_input.txt";
  std::ofstream(input, std::ios::binary) << "A\n100 25O 600\n100 250 600\nS\n";
  Terminal t({"--echo"}, input);  // the terminal is standard output and error only
  EXPECT_EQ(t.finish(), 1);
  EXPECT_TRUE(t.seen().ends_with(kArea + "100 25O 600\r\nERROR : INVALID NUMBER - PROGRAM TERMINATED\r\n"))
      << t.seen();
  std::remove(input.c_str());
}

}  // namespace
}  // namespace endow
