// Sessions from a judgements file: the lines typed for it, the factor tasks several
// assessors judge, what the user is told, the numbers as the console reads them back, and
// whole sessions against the golden transcripts and against their typed form.
#include "dialogue/judged_session.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dialogue/command_line.h"
#include "support/files.h"

namespace endow {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

TEST(JudgedSession, NumbersAreTypedToReadBackTheSame) {
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Case {
    double x;
    std::string typed;
  };
  const Case cases[] = {
      {100, "100"},
      {300000, "300000"},
      {0.05, "0.05"},
      {-2.5, "-2.5"},
      {-0.0, "-0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "100000000000000000000"},
      {1.5e23, "150000000000000000000000"},  // 24 characters: the last without an exponent
      {1e24, "1E+24"},
      {1234.5678, "1234.5678"},
      {-123456789012345680000.0, "-123456789012345680000"},
      {1e-7, "0.0000001"},
      {1.25e-22, "1.25E-22"},
      {1e-200, "1E-200"},
      {5e-324, "5E-324"},
      {kMax, "1.7976931348623157E+308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typed_number(c.x), c.typed);
    // The console's free-form read of the text gives the same double, to the bit.
    std::istringstream in(typed_number(c.x) + " " + typed_number(-c.x) + "\n");
    std::ostringstream out;
    Console con(in, out);
    double a = 0, b = 0;
    con.read_list({&a, &b});
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(c.x)) << c.typed;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b), std::bit_cast<std::uint64_t>(-c.x)) << c.typed;
  }
}

// Rows in any order: the regions in the order of their first rows, the factors in the
// dialogue's, each assessor's lines after the one task letter, the levels typed once for
// the entry that needs them.
TEST(JudgedSession, TheLinesAUserWouldType) {
  const std::string file =
      "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,class high\n"
      "EAST,P,,,,,0.5,0.8,0.9,,,\n"
      "WEST,T,bob,1,10,90,1e4,5e4,3e5,,,\n"
      "EAST,A,ann,3,10,90,100,250,600,,,\n"
      "EAST,A,bob,1,10,90,120,200,700,,,\n"
      "WEST,T,ann,3,10,90,2,3,4,2,4,9\n"
      "WEST,T,ann,3,10,90,1,2,3,1,1,4\n"
      "EAST,T,,,,,10000,50000,300000,,,\n"
      "WEST,G,,,10,97.5,0.05,0.12,0.3,,,\n";
  const JudgedSession s = judged_session(assessment::read_judgements(file), "j.csv");
  EXPECT_EQ(s.lines,
            "R\nEAST\n"
            "%\n10 90\nA\n100 250 600\n120 200 700\n"  // task 1: two assessors
            "%\n5 95\nT\n0\n10000 50000 300000\n"      // task 2
            "P\n0.5 0.8 0.9\n"                         // task 3
            "U\n"
            "R\nWEST\n"
            "%\n10 90\nT\n0\n10000 50000 300000\n2\n1 4\n1 2 3\n4 9\n2 3 4\n"  // task 4
            "%\n10 97.5\nG\n0.05 0.12 0.3\n"  // the high level alone differs
            "U\n"
            "S\n");
  ASSERT_EQ(s.pooled.size(), 2u);
  EXPECT_EQ(s.pooled[0].task, 1);
  EXPECT_EQ(s.pooled[0].assessors, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(s.pooled[0].weights, (std::vector<double>{0.75, 0.25}));
  EXPECT_EQ(s.pooled[1].task, 4);
  EXPECT_EQ(s.pooled[1].assessors, (std::vector<std::string>{"bob", "ann"}));
  EXPECT_EQ(s.pooled[1].weights, (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(s.notes, (std::vector<std::string>{
                         "endow: region 1 (EAST): FRACTION not judged, kept at its start-up value 1",
                         "endow: region 1 (EAST): % GRADE not judged, kept at its start-up value 1",
                         "endow: region 2 (WEST): AREA not judged, kept from region 1",
                         "endow: region 2 (WEST): FRACTION not judged, kept at its start-up value 1",
                         "endow: region 2 (WEST): PR(OCCUR) not judged, kept from region 1",
                     }));
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run_with(std::vector<std::string> args, const std::string& input) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = main_program(views, Settings{}, in, out, err);
  EXPECT_EQ(in.tellg(), std::streampos(0)) << "the standard input is not read";
  return {status, out.str(), err.str()};
}

Outcome run_typed(std::vector<std::string> args, const std::string& input) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = main_program(views, Settings{}, in, out, err);
  return {status, out.str(), err.str()};
}

class Folder {
 public:
  explicit Folder(const std::string& name)
      : path_(fs::path(::testing::TempDir()) / ("endow_judged_" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }

 private:
  fs::path path_;
};

// Past the 50th region the dialogue refuses R and goes on; the session from the file types
// R for each region refused and nothing more of it, as a user would.
TEST(JudgedSession, RegionsPastTheFiftieth) {
  Folder f("regions");
  std::string file = "region,factor,low,mode,high\n";
  std::string typed;
  for (int r = 1; r <= 52; ++r) {
    const std::string name = "REGION " + std::to_string(r);
    file += name + ",A," + std::to_string(r) + "," + std::to_string(2 * r) + "," +
            std::to_string(3 * r) + "\n";
    typed += "R\n" + name + "\n";
    if (r <= 50) {
      typed += "A\n" + std::to_string(r) + " " + std::to_string(2 * r) + " " +
               std::to_string(3 * r) + "\nU\n";
    }
  }
  typed += "S\n";
  const Outcome o = run_with({"--judgements=" + f.write("j.csv", file)}, "");
  EXPECT_EQ(o.status, 0);
  // The dialogue typed the same way: R refused, then the name read as a task ("R" again
  // for a name beginning with R, refused again).
  std::string as_typed;
  for (int r = 1; r <= 52; ++r) {
    as_typed += "R\nREGION " + std::to_string(r) + "\n";
    if (r <= 50) as_typed += "A\n" + std::to_string(r) + " " + std::to_string(2 * r) + " " +
                             std::to_string(3 * r) + "\nU\n";
  }
  std::string refused_typed;
  for (int r = 1; r <= 50; ++r) {
    refused_typed += "R\nREGION " + std::to_string(r) + "\nA\n" + std::to_string(r) + " " +
                     std::to_string(2 * r) + " " + std::to_string(3 * r) + "\nU\n";
  }
  refused_typed += "R\nR\nS\n";
  const Outcome typed_o = run_typed({}, refused_typed);
  EXPECT_EQ(o.out, typed_o.out);
  std::size_t errors = 0;
  for (std::size_t p = o.out.find("NO ROOM"); p != std::string::npos; p = o.out.find("NO ROOM", p + 1)) {
    ++errors;
  }
  EXPECT_EQ(errors, 2u);
  EXPECT_NE(o.out.find("\r\nERROR : NO ROOM FOR MORE THAN 50 REGIONS\r\n"), std::string::npos);
  const std::string note = "endow: the judgements file '" + (f / "j.csv") +
                           "': the dialogue takes no more than 50 regions: 2 regions refused, "
                           "the first \"REGION 51\" on line 52\n";
  EXPECT_TRUE(o.err.ends_with(note)) << o.err;
}

std::string golden(const std::string& name, const std::string& ext) {
  return read_file(fs::path(ENDOW_GOLDEN_DIR) / (name + ext));
}

// The golden sessions whose regions are each entered and reported once, without the
// switch, the instructions or an input error: their judgements written, and the session
// run from them, print the transcript byte for byte, and write the same judgements again.
TEST(JudgedSession, GoldenSessionsFromTheirWrittenJudgements) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::size_t rows;  // of the file written
  };
  const Case cases[] = {
      {"one_region", {}, 1},
      {"two_regions", {}, 8},
      {"echo_session", {"--echo"}, 5},
      {"simulate_report", {"--simulate=10000", "--seed=7"}, 5},
      {"simulate_totals", {"--simulate=10000", "--seed=12345"}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f(c.name);
    std::vector<std::string> args = c.args;
    args.push_back("--write-judgements=" + (f / "typed.csv"));
    const Outcome typed = run_typed(args, golden(c.name, ".in"));
    ASSERT_EQ(typed.status, 0) << typed.err;
    ASSERT_EQ(typed.out, golden(c.name, ".out"));
    const std::string written = read_file(f / "typed.csv");
    const assessment::Assessment a = assessment::read_judgements(written);
    std::size_t rows = 0;
    for (const auto& r : a.regions) {
      for (const auto& list : r.factors) rows += list.size();
    }
    EXPECT_EQ(rows, c.rows);

    args = c.args;
    args.push_back("--judgements=" + (f / "typed.csv"));
    args.push_back("--write-judgements=" + (f / "again.csv"));
    const Outcome replayed = run_with(args, "");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, golden(c.name, ".out"));
    EXPECT_EQ(read_file(f / "again.csv"), written);
  }
}

// Files written by hand: rows in another order, factors by their words, the optional
// columns left out.
TEST(JudgedSession, GoldenSessionsFromFilesWrittenByHand) {
  Folder f("by_hand");
  const std::string two =
      "Factor,Region,Low,Mode,High\n"
      "tonnage,NORTH BASIN,1e4,5e4,3e5\n"
      "occurrence,SOUTH RANGE AND FOOTHILLS,0.3,0.5,0.6\n"
      "P,NORTH BASIN,0.5,0.8,0.9\n"
      "area,SOUTH RANGE AND FOOTHILLS,50,120,400\n"
      "grade,NORTH BASIN,.05,.12,.3\n"
      "F,NORTH BASIN,0.05,0.1,0.3\n"
      "G,SOUTH RANGE AND FOOT,0.08,0.15,0.25\n"
      "A,NORTH BASIN,100,250,600\n";
  const Outcome o = run_with({"--judgements=" + f.write("two.csv", two)}, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, golden("two_regions", ".out"));
  EXPECT_EQ(o.err,
            "endow: region 2 (SOUTH RANGE AND FOOT): FRACTION not judged, kept from region 1\n"
            "endow: region 2 (SOUTH RANGE AND FOOT): TONNAGE not judged, kept from region 1\n");
  // At a terminal as from a file, --echo shows the lines typed for the file, and the
  // standard input is not read.
  {
    Settings terminal;
    terminal.terminal = true;
    std::istringstream in("S\n");
    std::ostringstream out, err;
    const std::string option = "--judgements=" + (f / "two.csv");
    const std::vector<std::string_view> args{"--echo", option};
    EXPECT_EQ(main_program(args, terminal, in, out, err), 0);
    const JudgedSession typed = judged_session(assessment::read_judgements(two), "");
    EXPECT_EQ(out.str(), run_typed({"--echo"}, typed.lines).out);
    EXPECT_NE(out.str().find("ENTER TASK ? \r\nR\r\n\r\nENTER NAME OF REGION\r\nNORTH BASIN\r\n"), std::string::npos) << "the lines echoed";
    EXPECT_NE(out.str().find("\r\n10000 50000 300000\r\n"), std::string::npos);
    EXPECT_EQ(in.tellg(), std::streampos(0));
  }
  const Outcome one = run_with(
      {"--judgements=" + f.write("one.csv", "region,factor,low,mode,high\r\nONLY ONE,a,100,250,600\r\n")}, "");
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, golden("one_region", ".out"));
}

// A typed session with size classes (a zero limit, a constant class, limits whose
// geometric mean is not exact), levels other than 5 and 95, constants and three regions:
// the session from its written judgements prints the same, and writes the same file.
TEST(JudgedSession, AWrittenFileReproducesItsSession) {
  Folder f("reproduce");
  const std::string typed =
      "R\nCLASSED\n%\n10 90\nA\n1.1 2.2 3.3\n"
      "T\n4\n1 4\n100 200 400\n0.3 0.7\n150,250,500\n4 9\n7 7 7\n0 5\n1 2 3\n"
      "G\n0.1 0.1 0.1\nU\n"
      "R\nSECOND\n%\n5 95\nP\n0.1 0.2 0.3\nF\n0.2 0.5 0.6\nU\n"
      "R\nTHIRD\nT\n0\n1e-3 2e-3 3.5e-3\nA\n7 70 700\nU\nS\n";
  const Outcome first = run_typed({"--write-judgements=" + (f / "a.csv")}, typed);
  ASSERT_EQ(first.status, 0);
  const std::string written = read_file(f / "a.csv");
  EXPECT_EQ(written,
            "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,class high\n"
            "CLASSED,A,,1,10,90,1.1,2.2,3.3,,,\n"
            "CLASSED,T,,1,10,90,100,200,400,1,1,4\n"
            "CLASSED,T,,1,10,90,150,250,500,2,0.3,0.7\n"
            "CLASSED,T,,1,10,90,7,7,7,3,4,9\n"
            "CLASSED,T,,1,10,90,0,0,0,4,0,5\n"
            "CLASSED,G,,1,10,90,0.1,0.1,0.1,,,\n"
            "SECOND,F,,1,5,95,0.2,0.5,0.6,,,\n"
            "SECOND,P,,1,5,95,0.1,0.2,0.3,,,\n"
            "THIRD,A,,1,5,95,7,70,700,,,\n"
            "THIRD,T,,1,5,95,0.001,0.002,0.0035,,,\n");
  const Outcome again = run_with({"--judgements=" + (f / "a.csv"), "--write-judgements=" + (f / "b.csv")}, "");
  EXPECT_EQ(again.status, 0);
  // The typed session entered P before F in SECOND, and T before A in THIRD: the same
  // entries in the dialogue's order print in that order.
  const std::string reordered =
      "R\nCLASSED\n%\n10 90\nA\n1.1 2.2 3.3\n"
      "T\n4\n1 4\n100 200 400\n0.3 0.7\n150,250,500\n4 9\n7 7 7\n0 5\n1 2 3\n"
      "G\n0.1 0.1 0.1\nU\n"
      "R\nSECOND\n%\n5 95\nF\n0.2 0.5 0.6\nP\n0.1 0.2 0.3\nU\n"
      "R\nTHIRD\nA\n7 70 700\nT\n0\n1e-3 2e-3 3.5e-3\nU\nS\n";
  EXPECT_EQ(again.out, run_typed({}, reordered).out);
  EXPECT_EQ(read_file(f / "b.csv"), written);
}

// A factor of several assessors is written as their rows, with their weights (over the
// task's), not the pool: the file read back pools them again, byte for byte.
TEST(JudgedSession, AWrittenFileKeepsTheAssessorsOfAPool) {
  Folder f("pooled");
  const std::string file = f.write("j.csv",
                                   "region,factor,assessor,weight,low,mode,high\n"
                                   "NORTH BASIN,A,ANNA,2,100,250,600\n"
                                   "NORTH BASIN,A,,1,80,200,900\n"
                                   "NORTH BASIN,P,,,0.5,0.8,0.9\n");
  const Outcome first = run_with({"--judgements=" + file, "--simulate=2000",
                                  "--write-judgements=" + (f / "w.csv")}, "");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("POOL OF  2 ASSESSORS FOR AREA"), std::string::npos);
  EXPECT_EQ(read_file(f / "w.csv"),
            "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,class high\n"
            "NORTH BASIN,A,ANNA,0.6666666666666666,5,95,100,250,600,,,\n"
            "NORTH BASIN,A,,0.3333333333333333,5,95,80,200,900,,,\n"
            "NORTH BASIN,P,,1,5,95,0.5,0.8,0.9,,,\n");
  const Outcome again = run_with({"--judgements=" + (f / "w.csv"), "--simulate=2000"}, "");
  EXPECT_EQ(again.out, first.out);
}

// The errors of the command line, each on one line of standard error before anything
// runs: the console shows nothing.
TEST(JudgedSession, CommandLineErrors) {
  Folder f("errors");
  const std::string ok = f.write("ok.csv", "region,factor,low,mode,high\nEAST,A,1,2,3\n");
  const std::string bad = f.write("bad.csv", "region,factor,low,mode,high\nEAST,A,1,O.1,3\n");
  const std::string hint = " (try 'endow --help')\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--judgements=" + bad},
       "endow: the judgements file '" + bad + "': line 2, column 4 (mode): \"O.1\" is not a number" + hint},
      {{"--judgements=" + (f / "none.csv")},
       "endow: cannot read the judgements file '" + (f / "none.csv") + "': No such file or directory" + hint},
      {{"--judgements="}, "endow: the option '--judgements' needs a value" + hint},
      {{"--write-judgements"}, "endow: the option '--write-judgements' needs a value" + hint},
      {{"--judgements=" + ok, "--write-judgements=" + ok},
       "endow: the file '" + ok + "' of --write-judgements is the file '" + ok + "' of --judgements" + hint},
      {{"--judgements=" + ok, "--csv=" + ok},
       "endow: the file '" + ok + "' of --csv is the file '" + ok + "' of --judgements" + hint},
      {{"--write-judgements=" + (f / "w.csv"), "--save=" + (f / "w.csv")},
       "endow: the file '" + (f / "w.csv") + "' of --write-judgements is the file '" + (f / "w.csv") +
           "' of --save" + hint},
  };
  for (const Case& c : cases) {
    const Outcome o = run_with(c.args, "");
    EXPECT_EQ(o.status, 2) << c.args[0];
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(read_file(ok), "region,factor,low,mode,high\nEAST,A,1,2,3\n") << "the input left as it was";
  EXPECT_FALSE(fs::exists(f / "w.csv"));
}

}  // namespace
}  // namespace endow
