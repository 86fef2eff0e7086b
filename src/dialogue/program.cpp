// Start-up, the task loop, and the small tasks: instructions, new region, percent levels
// and the truncation switch.
#include "dialogue/program.h"

#include <array>
#include <string>
#include <utility>

#include "dialogue/figures.h"
#include "laws/normal.h"
#include "moments/moments.h"
#include "moments/rndsig.h"
#include "pearson/pearson.h"

namespace endow {


namespace {

// Runs one session as a loop: a prompt, a task letter looked up in a table, and the matching task,
// until S returns 0. The tasks meet only through the program state, which holds the factors, the
// percent levels, the region count and a running total of moments. A region enters that total when
// the next one opens, or at the stop when totals closes the last, so the factors must still be
// that region's at that moment.
const Layout kTitle{R"~(" *** URANIUM ENDOWMENT & COST CATEGORY ESTIMATES ***" / " (FOR INSTRUCTIONS, TYPE CARRIAGE RETURN)")~"};
const Layout kTaskPrompt{R"~(/ " ENTER TASK ? ")~"};
const Layout kTaskLine{"A1 A3"};
const Layout kInvalidTask{R"~(/ ' "' A1 '" IS INVALID;' / " WOULD YOU LIKE TO SEE THE INSTRUCTIONS ? ")~"};
const Layout kInstructions{
    R"~(" USE SINGLE CHARACTERS TO DESIGNATE TASKS :" /)~"
    R"~( "   R  --  ACCEPT R , NEW REGION (NAME)" /)~"
    R"~( "   A  --  ACCEPT A , AREA (SQUARE MILES)" /)~"
    R"~( "   F  --  ACCEPT F , FRACTION OF AREA UNDERLAIN BY " "MINERALIZATION" /)~"
    R"~( "   T  --  ACCEPT T , TONS OF U3O8-BEARING ORE PER SQUARE MILE " "OF" /)~"
    R"~( "                     MINERALIZED ROCK" /)~"
    R"~( "   G  --  ACCEPT G , AVERAGE GRADE OF ORE (PER CENT)" /)~"
    R"~( "   P  --  ACCEPT PO, PROBABILITY OF OCCURRENCE #" /)~"
    R"~( "   U  --  REPORT DISTRIBUTIONS OF CONDITIONAL ENDOWMENT" /)~"
    R"~( "                 (U = A * F * T * G / 100) , AND" /)~"
    R"~( "                 UNCONDITIONAL ENDOWMENT" /)~"
    R"~( "   %  --  ACCEPT LOWER AND UPPER PERCENT LEVELS" /)~"
    R"~( /)~"
    R"~( "   S  --  STOP" /)~"
    R"~( /)~"
    R"~( " ANY OTHER ENTRY PROMPTS THIS MESSAGE.")~"};
const Layout kRegionName{R"~(/ " ENTER NAME OF REGION")~"};
const Layout kNoRoomForRegions{R"~(/ " ERROR : NO ROOM FOR MORE THAN 50 REGIONS")~"};
const Layout kA20{"A20"};
const Layout kLevelsPrompt{R"~(" ENTER LOWER AND UPPER PERCENT LEVELS")~"};
const Layout kLevelsError{R"~(" ERROR : YOU MUST SPECIFY 0 LT PL LT 50 LT PU LT 100" /)~"};
const Layout kSwitch{R"~(" TRUNCATION SWITCH IS " A3)~"};

// The task table, searched in this order. Task number 53 is the switch task.
struct TaskEntry {
  char letter;
  int number;
};
// Numbers 1 to 5 are also the factor numbers k passed to enter_factor and enter_pooled; factor k
// sits at index k - 1 of the factor array.
constexpr std::array<TaskEntry, 11> TASKS{{{'A', 1},
                                           {'F', 2},
                                           {'T', 3},
                                           {'G', 4},
                                           {'P', 5},
                                           {'U', 6},
                                           {'$', 7},
                                           {'%', 8},
                                           {'S', 9},
                                           {'*', 53},
                                           {'R', 10}}};
constexpr int kSwitchTask = 53;

constexpr std::array<std::string_view, kFactors> kLabels{"AREA     ", "FRACTION ", "TONNAGE  ",
                                                         "% GRADE  ", "PR(OCCUR)"};
constexpr std::array<double, kFactors> kCeilings{1.0e20, 1.0, 1.0e20, 100.0, 1.0};

}  // namespace

// The console writer goes in first, so it receives each record before the writers of files do.
// Only the latter are lent the crew.
Program::Program(Console& con, const Settings& settings, LazyCrew& crew,
                 std::vector<results::Sink*> sinks, std::ostream* err)
    : con_(con), settings_(settings), console_(con), writers_{&console_}, err_(err), crew_(crew) {
  writers_.insert(writers_.end(), sinks.begin(), sinks.end());
  // The writers of files render on the run's crew, started when they first ask for it.
  results::Helpers helpers;
  helpers.count = crew.threads();
  // Holds the crew by reference, so it may be called only while the crew lives; the caller lends
  // empty helpers back before the crew is destroyed.
  helpers.run = [&crew](std::size_t tasks, const std::function<void(unsigned, std::size_t)>& task) {
    crew.get().run(tasks, [&task](unsigned thread, std::uint64_t i) {
      task(thread, static_cast<std::size_t>(i));
    });
  };
  for (results::Sink* writer : sinks) writer->lend(helpers);
}

void Program::startup() {
  st_.NLEV = 19;
  st_.NREG = 0;
  st_.TOTAL = MOMENTS{0, 0, 0, 0};
  st_.ITRUNC = 2;
  // PL and PU are percentages, ZNORM takes a probability: a level of 5 goes in as 0.05 and gives a
  // deviate near -1.64.
  st_.C1 = ZNORM(st_.PL * 0.01);
  st_.C2 = ZNORM(st_.PU * 0.01);
  for (int k = 0; k < kFactors; ++k) {
    FACTOR& f = st_.factor[k];
    f.LABEL = kLabels[k];
    f.XMAX = kCeilings[k];
    // A factor starts as the constant 1 with no spread, so one that is not entered leaves the
    // product unchanged. With all five untouched the mean endowment is 0.01, from the division by
    // 100.
    f.X1 = f.MODE = f.X2 = 1.0;
    f.FMEAN = 1.0;
    f.NMOM = MOMENTS{1.0, 0, 0, 0};
    f.CVAR = f.SKEW = f.KURT = 0;
    f.SCALE = 1.0;
    // The factor keeps its own copy of the levels. percent_levels does not touch it, so
    // fitted_values still evaluates the law at the levels that belong to its points.
    f.FPL = st_.PL;
    f.FPU = st_.PU;
  }
  for (auto& name : st_.RNAME) name.reserve(20);
  con_.write(kTitle);
}

int Program::run() {
  startup();
  std::string TASK(1, ' ');
  std::string TCODE(3, ' ');
  for (;;) {
    con_.write(kTaskPrompt);
    con_.read(kTaskLine, {&TASK, &TCODE});
    // A bare carriage return reads as a blank, which is how the title's invitation reaches the
    // instructions.
    if (TASK[0] == ' ') {
      instructions();
      continue;
    }
    int ITASK = 0;
    for (const TaskEntry& entry : TASKS) {
      if (entry.letter != TASK[0]) continue;
      // Both sides are three characters long: settings_from_environment cuts or pads its code, so
      // a code of two letters matches when the third column is blank.
      if (entry.number == kSwitchTask) {
        // Only with the access code; otherwise the search goes on (and finds nothing).
        if (TCODE == settings_.access_code) {
          ITASK = kSwitchTask;
          break;
        }
        continue;
      }
      ITASK = entry.number;
      break;
    }
    switch (ITASK) {
      case 0: {
        con_.write(kInvalidTask, {std::string_view(TASK)});
        std::string rest(3, ' ');
        // The reply reuses TASK, which the next prompt overwrites. Only a capital Y in the first
        // column shows the instructions.
        con_.read(kTaskLine, {&TASK, &rest});
        if (TASK[0] == 'Y') instructions();
        break;
      }
      case 1: case 2: case 3: case 4: case 5: {
        // Counts factor tasks over the whole session, across regions, starting at 1. It must rise
        // before the lookup, since pooled_entry is asked by this number.
        st_.NFTASK = st_.NFTASK + 1;
        const Settings::PooledEntry* pooled = pooled_entry(st_.NFTASK);
        if (pooled != nullptr) {
          enter_pooled(ITASK, *pooled);
        } else {
          enter_factor(ITASK);
        }
        break;
      }
      case 6:
        report();
        break;
      case 7:
        break;
      case 8:
        percent_levels();
        break;
      case 9:
        // The last region has not been added yet, and totals does that itself. With one region or
        // none, no total is made.
        if (st_.NREG > 1) totals();
        unmatched_pairs();
        con_.stop();
        return 0;
      case 10:
        new_region();
        break;
      case kSwitchTask:
        toggle_switch();
        break;
    }
  }
}

void Program::instructions() { con_.write(kInstructions); }

void Program::new_region() {
  // Refuses before anything changes, so the current region stays open and its figures are kept.
  if (st_.NREG >= kMaxRegions) {
    con_.write(kNoRoomForRegions);
    return;
  }
  st_.NREG = st_.NREG + 1;
  con_.write(kRegionName);
  con_.read(kA20, {&st_.RNAME[st_.NREG - 1]});
  // Opening region 3 closes region 2; the first region closes nothing. This must precede the reset
  // below, because addreg copies CURRENT_REPORT into the figures of the closed region.
  if (st_.NREG >= 2) addreg(st_.NREG - 1);
  st_.CURRENT_REPORT = 0;  // no report of the new region yet
}

// The region just closed enters the total with its factors as they stand, whether or not
// it was reported since they were last entered. Regions are fully dependent: their moments
// add by the sum rule, and their simulated percentiles at each level add.
void Program::addreg(int region) {
  const EndowmentMoments end = endowment();
  // The total sums the unconditional moments, while the Pearson fit below is made to the
  // conditional ones and takes PO separately.
  st_.TOTAL = SUMMO(st_.TOTAL, end.EMOM);
  if (settings_.trials > 0) close_simulated_region();
  const double PO = st_.factor[4].FMEAN;
  results::RegionFigures g;
  g.region = region_id(region);
  g.report = st_.CURRENT_REPORT;
  g.pearson = pearson_basis(PEARTB(end.UMOM.MEAN, end.UMOM.VAR, end.UMOM.MU3, end.UMOM.MU4),
                            end, PO);
  if (settings_.trials > 0) g.simulated = simulated_basis(st_.ESIM, PO);
  // One record for each closed region, in order; totals copies the whole list, so closing a region
  // twice would count it twice.
  st_.FIGURES.push_back(std::move(g));
}

// Asks until the levels are valid, then sends them to every writer. The range tests come first, so
// ZNORM sees only probabilities strictly between 0 and 1. Levels 5 and 95 pass; 50 and 95 are
// asked for again.
void Program::percent_levels() {
  for (;;) {
    con_.write(kLevelsPrompt);
    con_.read_list({&st_.PL, &st_.PU});
    // Levels next to 50 can give deviates of the wrong sign, and every fit after them
    // would be absurd: the deviates are checked as well.
    if (st_.PL > 0 && st_.PL < 50 && st_.PU > 50 && st_.PU < 100 &&
        ZNORM(st_.PL * 0.01) < 0 && 0 < ZNORM(st_.PU * 0.01)) {
      break;
    }
    con_.write(kLevelsError);
  }
  // The deviates must change together with the levels they come from.
  st_.C1 = ZNORM(st_.PL * 0.01);
  st_.C2 = ZNORM(st_.PU * 0.01);
  const results::PercentLevels levels{st_.PL, st_.PU, st_.C1, st_.C2};
  for (results::Sink* writer : writers_) writer->levels(levels);
}

void Program::toggle_switch() {
  // Swaps 1 and 2: start-up leaves 2, shown as ON, and the first toggle gives 3 - 2 = 1, shown as
  // OFF.
  st_.ITRUNC = 3 - st_.ITRUNC;
  con_.write(kSwitch, {std::string_view(st_.ITRUNC == 1 ? "OFF" : "ON ")});
}

}  // namespace endow
