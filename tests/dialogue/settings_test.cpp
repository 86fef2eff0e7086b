// The access code setting comes from the environment: its first three characters, padded
// with blanks; an unset or empty variable keeps the built-in code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "dialogue/run.h"

namespace endow {
namespace {

TEST(Settings, AccessCodeFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    const char* code;
  };
  // The code is exactly three characters: "ABCDEF" is cut to "ABC", "A" gains two blanks, and the
  // blank inside "X Y" is kept.
  const Case cases[] = {
      {nullptr, "QJW"}, {"", "QJW"}, {"ABC", "ABC"}, {"ABCDEF", "ABC"}, {"A", "A  "}, {"X Y", "X Y"},
  };
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ENDOW_ACCESS_CODE");
    } else {
      // The final 1 overwrites the value left by the previous case; with 0 the earlier value would
      // stay.
      setenv("ENDOW_ACCESS_CODE", c.value, 1);
    }
    EXPECT_EQ(settings_from_environment().access_code, c.code) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so the last case must not leak into later tests.
  unsetenv("ENDOW_ACCESS_CODE");
}

TEST(Settings, ThreadsFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    std::uint32_t threads;
  };
  // Only whole numbers from 1 to 1024 count. 1025 gives 0 rather than being clamped, and the
  // trailing blank spoils "4 ".
  const Case cases[] = {{nullptr, 0}, {"", 0},      {"1", 1},    {"15", 15}, {"1024", 1024},
                        {"1025", 0},  {"0", 0},     {"-3", 0},   {"4 ", 0},  {"eight", 0}};
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ENDOW_THREADS");
    } else {
      setenv("ENDOW_THREADS", c.value, 1);
    }
    EXPECT_EQ(settings_from_environment().threads, c.threads) << (c.value ? c.value : "unset");
  }
  unsetenv("ENDOW_THREADS");
}

TEST(Settings, ConfiguredCodeTogglesAndTheOldOneDoesNot) {
  Settings s;
  s.access_code = "ZZ ";
  // The code is entered without and with its trailing blank, to switch truncation off and then on.
  std::istringstream in("*QJW\nN\n*ZZ\n*ZZ \nS\n");
  std::ostringstream out;
  EXPECT_EQ(run(in, out, s), 0);
  const std::string text = out.str();
  EXPECT_NE(text.find("\"*\" IS INVALID;"), std::string::npos);
  const auto off = text.find("TRUNCATION SWITCH IS OFF");
  ASSERT_NE(off, std::string::npos);
  // Searching from the OFF message proves the order.
  EXPECT_NE(text.find("TRUNCATION SWITCH IS ON ", off), std::string::npos);
  EXPECT_EQ(text.find("ZZ"), std::string::npos) << "the code is never printed";
}

}  // namespace
}  // namespace endow
