/*
 * Turns the enumerations of the results into the fixed texts the writers show, builds the text
 * form of a record's key, and runs a writer's tasks on lent threads. The names come from plain
 * switches, and the key text takes its table field from one of them, so changing a table's name
 * also changes the keys. Helpers::each stands apart: it carries exceptions from the tasks back to
 * the calling thread.
 */
#include "results/records.h"

#include <charconv>
#include <exception>
#include <vector>

#include "results/csv.h"
#include "results/key.h"

namespace endow::results {

// The switches here have no default, so a compiler can warn of an enumerator left without a case;
// the return after each serves a value outside the enumeration.
std::string_view input_label(Input input) {
  switch (input) {
    case Input::area: return "AREA     ";
    case Input::fraction: return "FRACTION ";
    case Input::tonnage: return "TONNAGE  ";
    case Input::grade: return "% GRADE  ";
    case Input::occurrence: return "PR(OCCUR)";
  }
  return "";
}

char input_letter(Input input) {
  switch (input) {
    case Input::area: return 'A';
    case Input::fraction: return 'F';
    case Input::tonnage: return 'T';
    case Input::grade: return 'G';
    case Input::occurrence: return 'P';
  }
  return '?';
}

std::string_view factor_unit(Input input) {
  switch (input) {
    case Input::area: return "square miles";
    case Input::fraction: return "fraction of the area";
    case Input::tonnage: return "tons of ore per square mile";
    case Input::grade: return "per cent U3O8";
    case Input::occurrence: return "probability";
  }
  return "dimensionless";
}

std::string_view law_name(Law law) {
  switch (law) {
    case Law::normal: return "normal";
    case Law::lognormal: return "lognormal";
    case Law::reflected_lognormal: return "reflected lognormal";
    case Law::constant: return "constant";
    case Law::sum_of_classes: return "sum of size classes";
    case Law::pool: return "pool of assessors";
  }
  return "";
}

std::string_view table_name(Table table) {
  switch (table) {
    case Table::run: return "run";
    case Table::percent_levels: return "percent levels";
    case Table::factor: return "factor";
    case Table::summary: return "summary";
    case Table::endowment_moments: return "endowment moments";
    case Table::pearson_percentiles: return "pearson percentiles";
    case Table::simulated_percentiles: return "simulated percentiles";
    case Table::pearson_check: return "pearson check";
    case Table::sensitivity_shares: return "sensitivity shares";
    case Table::mean_swings: return "mean swings";
    case Table::figures: return "figures";
    case Table::totals_regions: return "totals regions";
    case Table::totals_figures: return "totals figures";
    case Table::totals_moments: return "totals moments";
    case Table::totals_pearson_percentiles: return "totals pearson percentiles";
    case Table::totals_simulated: return "totals simulated";
    case Table::correlation_matrix: return "correlation matrix";
    case Table::pairs_file: return "pairs file";
  }
  return "";
}

std::string dependence_name(const Dependence& d) {
  switch (d.kind) {
    case Dependence::Kind::fully_dependent: return "fully dependent";
    case Dependence::Kind::independent: return "independent";
    case Dependence::Kind::pairs_file: return "pairs file";
    // Handled below, since this name needs the number.
    case Dependence::Kind::correlation: break;
  }
  char digits[32];
  // Without a precision, to_chars gives the shortest digits that read back as the same double: 0.5
  // gives "0.5" and 1 gives "1", in any locale.
  const auto end = std::to_chars(digits, digits + sizeof digits, d.correlation).ptr;
  return "correlation " + std::string(digits, end);
}

namespace {

void append_whole(std::string& out, int v) {
  // The longest int, -2147483648, takes 11 characters.
  char buf[16];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

}  // namespace

// Appends seven fields parted by '|'. An absent field leaves its place empty, so positions hold:
// region 2, report 0, entry 3 begins "2||3|". A region that is present is written even when it is
// 0.
void append_key_text(std::string& out, const Key& key) {
  if (key.region) append_whole(out, *key.region);
  out += '|';
  if (key.report > 0) append_whole(out, key.report);
  out += '|';
  if (key.entry > 0) append_whole(out, key.entry);
  out += '|';
  out += table_name(key.table);
  out += '|';
  out += key.item;
  out += '|';
  out += key.quantity;
  out += '|';
  if (key.level) append_number_text(out, *key.level);
}

std::string key_text(const Key& key) {
  std::string s;
  append_key_text(s, key);
  return s;
}

void Helpers::each(std::size_t tasks, const std::function<void(unsigned, std::size_t)>& task) const {
  // One slot per task: threads write to different elements and need no lock.
  std::vector<std::exception_ptr> failed(tasks);
  const auto guarded = [&](unsigned thread, std::size_t i) {
    try {
      task(thread, i);
    } catch (...) {
      failed[i] = std::current_exception();
    }
  };
  if (run && tasks > 1) {
    run(tasks, guarded);
  } else {
    for (std::size_t i = 0; i < tasks; ++i) guarded(0, i);
  }
  // Read only after every task has ended. If tasks 5 and 2 throw, in that order, task 2's
  // exception is rethrown and the other dropped.
  for (const std::exception_ptr& f : failed) {
    if (f) std::rethrow_exception(f);
  }
}

}  // namespace endow::results
