#include "dialogue/judged_session.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "console/edit.h"
#include "dialogue/state.h"
#include "results/records.h"

namespace endow {

namespace {

using assessment::Factor;
using assessment::Judgement;

// A name from the file as a note shows it: a control character as "?", the note one line.
std::string shown(std::string_view text) { return printable(text); }

std::string region_text(int number, std::string_view name) {
  return "region " + std::to_string(number) + " (" + shown(name) + ")";
}

// The lines of one assessor's judgement as one entry of factor k reads them.
void type_judgement(std::string& out, Factor k, const Judgement& j) {
  const auto points = [&out](const assessment::Points& p) {
    out += typed_number(p.low) + ' ' + typed_number(p.mode) + ' ' + typed_number(p.high) + '\n';
  };
  if (k != Factor::kTonnage) {
    points(j.points);
    return;
  }
  out += std::to_string(j.classes.size()) + '\n';
  if (j.classes.empty()) points(j.points);
  for (const assessment::SizeClass& c : j.classes) {
    out += typed_number(c.lower) + ' ' + typed_number(c.upper) + '\n';
    points(c.points);
  }
}

}  // namespace

std::string typed_number(double x) {
  // The shortest digits d.ddd and their exponent, as the scientific form gives them.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const std::size_t e = sci.find('e');
  const int exponent = std::stoi(sci.substr(e + 1));
  const bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // The same digits without an exponent: zeros after them, or before them after "0.".
  std::string fixed = negative ? "-" : "";
  if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      fixed += digits + std::string(whole - digits.size(), '0');
    } else {
      fixed += digits.substr(0, whole) + '.' + digits.substr(whole);
    }
  } else {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  if (fixed.size() <= 24) return fixed;
  sci[e] = 'E';
  return sci;
}

JudgedSession judged_session(const assessment::Assessment& a, std::string_view file) {
  JudgedSession s;
  double PL = 5, PU = 95;  // the levels in force
  int task = 0;            // factor tasks typed so far
  // The region whose entry of each factor is in force (0: the start-up value).
  std::array<int, kFactors> judged_in{};
  const std::size_t accepted = std::min<std::size_t>(a.regions.size(), kMaxRegions);
  for (std::size_t r = 0; r < accepted; ++r) {
    const assessment::Region& region = a.regions[r];
    const int number = static_cast<int>(r) + 1;
    s.lines += "R\n" + region.name + '\n';
    for (int k = 0; k < kFactors; ++k) {
      const std::vector<Judgement>& list = region.factors[static_cast<std::size_t>(k)];
      const auto factor = static_cast<Factor>(k);
      if (list.empty()) {
        const std::string label(results::label_name(results::input_label(results::kInputs[k])));
        s.notes.push_back("endow: " + region_text(number, region.name) + ": " + label +
                          " not judged, " +
                          (judged_in[k] == 0 ? std::string("kept at its start-up value 1")
                                             : "kept from region " + std::to_string(judged_in[k])));
        s.not_judged.push_back({number, results::NotJudged{results::kInputs[k], judged_in[k]}});
        continue;
      }
      // The assessors of a factor judge at one pair of levels (the reader sees to it).
      const Judgement& first = list.front();
      if (first.low_level != PL || first.high_level != PU) {
        PL = first.low_level;
        PU = first.high_level;
        s.lines += "%\n" + typed_number(PL) + ' ' + typed_number(PU) + '\n';
      }
      s.lines += assessment::factor_letter(factor);
      s.lines += '\n';
      ++task;
      for (const Judgement& j : list) type_judgement(s.lines, factor, j);
      if (list.size() > 1) {
        Settings::PooledEntry e;
        e.task = task;
        for (const Judgement& j : list) e.assessors.push_back(j.assessor);
        e.weights = assessment::normalised_weights(list);
        s.pooled.push_back(std::move(e));
      }
      judged_in[k] = number;
    }
    s.lines += "U\n";
  }
  if (a.regions.size() > accepted) {
    const std::size_t refused = a.regions.size() - accepted;
    for (std::size_t r = accepted; r < a.regions.size(); ++r) s.lines += "R\n";
    const assessment::Region& region = a.regions[accepted];
    s.notes.push_back("endow: the judgements file '" + shown(file) +
                      "': the dialogue takes no more than " + std::to_string(kMaxRegions) +
                      " regions: " + std::to_string(refused) +
                      (refused == 1 ? " region refused, " : " regions refused, the first ") +
                      "\"" + shown(region.name) + "\" on line " + std::to_string(region.line));
  }
  s.lines += "S\n";
  return s;
}

}  // namespace endow
