// The console's ends besides the input's: a stop flag found at a read or a record, an
// output or save stream that fails, and output that reaches its stream at least once a
// second when no read waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "console/console.h"

namespace endow {
namespace {

const Layout kPrompt{R"~(" ENTER TASK ? ")~"};
const Layout kLine{"A1 A3"};

// A stream buffer that takes `room` bytes and then fails, as a full disk does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  std::string taken;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto k = static_cast<std::streamsize>(std::min<std::size_t>(room_, static_cast<std::size_t>(n)));
    taken.append(s, static_cast<std::size_t>(k));
    room_ -= static_cast<std::size_t>(k);
    return k;
  }
  int_type overflow(int_type c) override { return room_ == 0 ? traits_type::eof() : c; }

 private:
  std::size_t room_;
};

TEST(Stop, AFlagEndsTheRunAtTheNextReadOrRecord) {
  struct Case {
    std::string name;
    bool at_read;  // the flag is set before a read, else before a record
  };
  for (const Case& c : {Case{"read", true}, Case{"record", false}}) {
    std::atomic<int> stop{0};
    std::istringstream in("S   \n");
    std::ostringstream out, save;
    Console con(in, out, ConsoleOptions{.save = &save, .stop = &stop});
    con.write(kPrompt);
    std::string task(1, ' '), code(3, ' ');
    stop.store(SIGTERM);
    try {
      if (c.at_read) {
        con.read(kLine, {&task, &code});
      } else {
        con.write(kPrompt);
      }
      ADD_FAILURE() << c.name << ": no interruption";
    } catch (const Interrupted& e) {
      EXPECT_EQ(e.signal(), SIGTERM) << c.name;
    }
    EXPECT_EQ(task, " ") << c.name << ": nothing read";
    EXPECT_EQ(in.tellg(), 0) << c.name << ": the input not even touched";
    EXPECT_EQ(save.str(), "") << c.name;
    con.flush();
    EXPECT_EQ(out.str(), "ENTER TASK ? " + std::string(c.at_read ? "\r\n" : "")) << c.name;
  }
}

TEST(Stop, AFailingStreamThrowsWhichOne) {
  {
    FullAfter full(5);
    std::ostream out(&full);
    std::istringstream in;
    Console con(in, out);
    con.write(kPrompt);
    EXPECT_THROW(
        try { con.flush(); } catch (const OutputFailure& e) {
          EXPECT_EQ(e.stream(), OutputFailure::Stream::Output);
          throw;
        },
        OutputFailure);
    EXPECT_EQ(full.taken, "ENTER");
  }
  {
    // Output handed over early, between reads, fails at once too.
    FullAfter full(100);
    std::ostream out(&full);
    std::istringstream in;
    Console con(in, out);
    EXPECT_THROW(
        for (int i = 0; i < 10000; ++i) con.write(kPrompt), OutputFailure);
    EXPECT_EQ(full.taken.size(), 100u);
  }
  {
    FullAfter full(2);
    std::ostream save(&full);
    std::istringstream in("R\nNORTH\n");
    std::ostringstream out;
    Console con(in, out, ConsoleOptions{.save = &save});
    std::string task(1, ' '), code(3, ' ');
    con.read(kLine, {&task, &code});
    EXPECT_EQ(full.taken, "R\n");
    try {
      con.read(kLine, {&task, &code});
      ADD_FAILURE() << "the save stream failed in silence";
    } catch (const OutputFailure& e) {
      EXPECT_EQ(e.stream(), OutputFailure::Stream::Save);
    }
  }
}

// From a file no read waits, so nothing is flushed at a read; a record made a second after
// the last flush still sends everything.
TEST(Stop, OutputReachesItsStreamOnceASecond) {
  std::istringstream in("A\nB\n");
  std::ostringstream out;
  Console con(in, out);
  std::string task(1, ' '), code(3, ' ');
  con.write(kPrompt);
  con.read(kLine, {&task, &code});
  con.write(kPrompt);
  EXPECT_EQ(out.str(), "") << "kept while the reads do not wait";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  con.write(kPrompt);
  EXPECT_EQ(out.str(), "ENTER TASK ? \r\nENTER TASK ? \r\nENTER TASK ? ");
}

}  // namespace
}  // namespace endow
