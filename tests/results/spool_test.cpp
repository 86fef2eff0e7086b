// The spool: texts read back from the stretches they were given, whether they went through
// the buffer, straight to the file, or many at once from several threads.
#include "results/spool.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace endow::results {
namespace {

std::string at(Spool& spool, std::uint64_t from, std::uint64_t size) {
  return spool.read(Spool::Piece{from, size});
}

// A buffered text, texts written together after it, and a buffered text again: the last
// must not be taken for the continuation of the first one's buffer.
TEST(Spool, BufferedTextsAroundTextsWrittenTogether) {
  Spool spool("x.html");
  const Spool::Piece a = spool.write("a");
  const std::vector<std::string_view> together{"bc", "", "d"};
  const std::uint64_t b = spool.write_together(together);
  const Spool::Piece e = spool.write("e");
  const Spool::Piece big = spool.write(std::string(1 << 16, 'f'));  // straight to the file
  const Spool::Piece g = spool.write("g");
  EXPECT_EQ(spool.read(a), "a");
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(at(spool, b, 3), "bcd");
  EXPECT_EQ(e.at, 4u);
  EXPECT_EQ(spool.read(e), "e");
  EXPECT_EQ(spool.read(big), std::string(1 << 16, 'f'));
  EXPECT_EQ(spool.read(g), "g");
  EXPECT_EQ(at(spool, 0, 5), "abcde");
}

// More texts in one call than one system call takes, and many calls from threads at once:
// each call's texts lie together, in their order, where the call says.
TEST(Spool, TextsWrittenTogetherFromManyThreads) {
  Spool spool("x.html");
  constexpr int kThreads = 8, kCalls = 50, kTexts = 1500;
  struct Call {
    std::uint64_t at = 0;
    std::string expected;
  };
  std::vector<std::vector<Call>> calls(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&spool, &calls, t] {
      for (int c = 0; c < kCalls; ++c) {
        std::vector<std::string> texts;
        for (int i = 0; i < kTexts; ++i) {
          texts.push_back(std::to_string(t) + ':' + std::to_string(c) + ':' + std::to_string(i) + ';');
        }
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        Call call;
        call.at = spool.write_together(views);
        for (const std::string& s : texts) call.expected += s;
        calls[t].push_back(std::move(call));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  std::uint64_t total = 0;
  for (const auto& per_thread : calls) {
    for (const Call& call : per_thread) {
      ASSERT_EQ(at(spool, call.at, call.expected.size()), call.expected);
      total += call.expected.size();
    }
  }
  // The calls' stretches tile the file: the next text begins after all of them.
  EXPECT_EQ(spool.write("z").at, total);
}

}  // namespace
}  // namespace endow::results
