// The spool: texts read back from the pieces they were given, on one lane or on many
// written by threads at once, with more texts in one write than one system call takes.
#include "results/spool.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace endow::results {
namespace {

// Pieces of one lane follow one another; another lane's begin at its own start; a piece of
// several texts reads back as their concatenation, an empty text included.
TEST(Spool, PiecesOfLanes) {
  Spool spool("x.html");
  spool.lanes(3);
  const Spool::Piece a = spool.write("a");
  const std::vector<std::string_view> together{"bc", "", "d"};
  const Spool::Piece b = spool.write(together);
  const Spool::Piece c = spool.write("cat", 2);
  const Spool::Piece e = spool.write(std::string(1 << 17, 'e'));
  const Spool::Piece f = spool.write("f", 2);
  struct Case {
    Spool::Piece piece;
    std::uint64_t at;
    std::uint32_t lane;
    std::string text;
  };
  for (const Case& k : {Case{a, 0, 0, "a"}, Case{b, 1, 0, "bcd"}, Case{c, 0, 2, "cat"},
                        Case{e, 4, 0, std::string(1 << 17, 'e')}, Case{f, 3, 2, "f"}}) {
    EXPECT_EQ(k.piece.at, k.at) << k.text.substr(0, 3);
    EXPECT_EQ(k.piece.lane, k.lane) << k.text.substr(0, 3);
    EXPECT_EQ(spool.read(k.piece), k.text);
  }
  EXPECT_EQ(spool.read(Spool::Piece{0, 5, 0}), "abcde");
  EXPECT_EQ(spool.read(Spool::Piece{0, 0, 1}), "");  // a lane never written
}

// Threads writing at once, each on its own lane, more texts a call than one pwritev takes:
// each call's texts lie together, in their order, where its piece says.
TEST(Spool, LanesWrittenFromManyThreads) {
  constexpr unsigned kThreads = 8;
  constexpr int kCalls = 20, kTexts = 1500;
  Spool spool("x.html");
  spool.lanes(kThreads);
  struct Call {
    Spool::Piece piece;
    std::string expected;
  };
  std::vector<std::vector<Call>> calls(kThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&spool, &calls, t] {
      for (int c = 0; c < kCalls; ++c) {
        std::vector<std::string> texts;
        for (int i = 0; i < kTexts; ++i) {
          texts.push_back(std::to_string(t) + ':' + std::to_string(c) + ':' + std::to_string(i) + ';');
        }
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        Call call;
        call.piece = spool.write(views, t);
        for (const std::string& s : texts) call.expected += s;
        calls[t].push_back(std::move(call));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (unsigned t = 0; t < kThreads; ++t) {
    std::uint64_t at = 0;
    for (const Call& call : calls[t]) {
      EXPECT_EQ(call.piece.lane, t);
      EXPECT_EQ(call.piece.at, at);
      ASSERT_EQ(spool.read(call.piece), call.expected);
      at += call.expected.size();
    }
  }
}

}  // namespace
}  // namespace endow::results
