// Parser of the layout notation and the walker over parsed items.
#include "console/layout.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace endow {

namespace {

// Widths, counts, columns and scale factors above this are taken as typing errors.
constexpr int kMaxNumber = 99999;

// POS counts from 0 and the message from 1; POS may equal the notation's length, for errors found
// at its end.
[[noreturn]] void bad(std::string_view notation, std::size_t pos, const char* why) {
  throw std::invalid_argument("layout \"" + std::string(notation) + "\" at " +
                              std::to_string(pos + 1) + ": " + why);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One left-to-right pass: run() picks the item from its first character, and number() and
// literal() advance the shared cursor pos_. The cursor is never rewound, so a Parser serves for
// one run. The text is only viewed and must outlive the Parser.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  void run(std::vector<LayoutItem>& items, std::size_t& last_top_group) {
    std::vector<std::size_t> open;  // indices of unclosed GroupBegin items
    last_top_group = std::string_view::npos;
    bool need_gap = false;  // the previous item must be followed by a blank, ')' or the end
    for (;;) {
      const std::size_t before = pos_;
      while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
      if (pos_ == s_.size()) break;
      const char c = s_[pos_];
      // An unchanged pos_ means no blank was skipped: "A5)" passes, "A5I3" and "(A5)I3" are
      // refused.
      if (need_gap && pos_ == before && c != ')') bad(s_, pos_, "items must be separated by blanks");
      need_gap = true;
      LayoutItem item;
      if (c == '"' || c == '\'') {
        item.kind = LayoutItem::Kind::Literal;
        item.text = literal(c);
      } else if (c == '/') {
        item.kind = LayoutItem::Kind::EndRecord;
        ++pos_;
      } else if (c == '(') {
        ++pos_;
        item.kind = LayoutItem::Kind::GroupBegin;
        item.n = 1;
        need_gap = false;
      } else if (c == ')') {
        if (open.empty()) bad(s_, pos_, "')' without '('");
        const std::size_t begin = open.back();
        open.pop_back();
        // The GroupEnd is not yet pushed, so nothing stands after the GroupBegin when it is still
        // the last item.
        if (begin + 1 == items.size()) bad(s_, pos_, "empty group");
        ++pos_;
        item.kind = LayoutItem::Kind::GroupEnd;
        item.match = begin;
        // The GroupEnd is pushed at the bottom of this loop turn, so items.size() is the index it
        // will get.
        items[begin].match = items.size();
        // With no group left open, the one just closed was top-level; later ones overwrite it, so
        // the last wins. In "2(A1) 3(I2 (I4))" that is the item at index 3.
        if (open.empty()) last_top_group = begin;
      } else if (is_digit(c) || c == '+' || c == '-') {
        const std::size_t start = pos_;
        const bool signed_number = !is_digit(c);
        if (signed_number) ++pos_;
        const int value = number();
        // At the end of the text the '\0' matches no letter and ends in one of the errors below,
        // which point at the start of the number.
        const char letter = pos_ < s_.size() ? s_[pos_] : '\0';
        ++pos_;
        if (letter == 'P') {
          item.kind = LayoutItem::Kind::Scale;
          // number() reads digits only, so the sign is applied here: "-2P" gives n = -2.
          item.n = (c == '-') ? -value : value;
          need_gap = false;  // 1PE12.5
        } else if (signed_number) {
          // Tested after P and before X and '(', so "+3X" and "-2(" are both refused here.
          bad(s_, start, "only a scale factor may carry a sign");
        } else if (letter == 'X') {
          if (value < 1) bad(s_, start, "skip of no column");
          item.kind = LayoutItem::Kind::Skip;
          item.n = value;
        } else if (letter == '(') {
          if (value < 1) bad(s_, start, "group repeated no time");
          item.kind = LayoutItem::Kind::GroupBegin;
          item.n = value;
          need_gap = false;
        } else {
          bad(s_, start, "expected X, P or ( after a number");
        }
      } else if (c == 'T') {
        ++pos_;
        item.kind = LayoutItem::Kind::Tab;
        item.n = number();
        if (item.n < 1) bad(s_, pos_, "tab to column 0");
      } else if (c == 'A' || c == 'I' || c == 'F' || c == 'E') {
        ++pos_;
        item.kind = c == 'A'   ? LayoutItem::Kind::A
                    : c == 'I' ? LayoutItem::Kind::I
                    : c == 'F' ? LayoutItem::Kind::F
                               : LayoutItem::Kind::E;
        // "F10.3" gives n = 10 and d = 3; d may be 0 but its digits must be there.
        item.n = number();
        if (item.n < 1) bad(s_, pos_, "field of width 0");
        if (c == 'F' || c == 'E') {
          if (pos_ >= s_.size() || s_[pos_] != '.') bad(s_, pos_, "expected '.d'");
          ++pos_;
          item.d = number();
        }
      } else {
        bad(s_, pos_, "unknown item");
      }
      // Must come before the push, while items.size() is still this item's own index.
      if (item.kind == LayoutItem::Kind::GroupBegin) open.push_back(items.size());
      items.push_back(std::move(item));
    }
    if (!open.empty()) bad(s_, s_.size(), "'(' without ')'");
  }

 private:
  // Reads digits from pos_ and leaves it on the first character that is none. The limit is checked
  // after each digit, so value never passes 999999 and cannot overflow.
  int number() {
    const std::size_t start = pos_;
    long value = 0;
    while (pos_ < s_.size() && is_digit(s_[pos_])) {
      value = value * 10 + (s_[pos_] - '0');
      if (value > kMaxNumber) bad(s_, start, "number too large");
      ++pos_;
    }
    if (pos_ == start) bad(s_, start, "expected digits");
    return static_cast<int>(value);
  }

  // Entered with pos_ on the opening quote, left with pos_ just after the closing one. The other
  // kind of quote is an ordinary character here, and '' alone gives an empty text.
  std::string literal(char quote) {
    const std::size_t start = pos_;
    ++pos_;
    std::string text;
    for (;;) {
      if (pos_ >= s_.size()) bad(s_, start, "unterminated literal");
      const char c = s_[pos_++];
      if (c == quote) {
        // A quote directly followed by its like is text, not an end: 'it''s' gives it's.
        if (pos_ < s_.size() && s_[pos_] == quote) {
          text.push_back(quote);
          ++pos_;
          continue;
        }
        return text;
      }
      text.push_back(c);
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The text a group of literals only (nested groups of literals included) writes: its body
// repeated as often as the group says; nothing when the group holds anything else.
std::optional<std::string> literal_group_text(const std::vector<LayoutItem>& items,
                                              std::size_t begin) {
  std::string body;
  // Relies on match being set for every group. For 2("a" 3("-")) the body is "a---" and the result
  // "a---a---".
  for (std::size_t i = begin + 1; i < items[begin].match; ++i) {
    const LayoutItem& item = items[i];
    if (item.kind == LayoutItem::Kind::Literal) {
      body += item.text;
    } else if (item.kind == LayoutItem::Kind::GroupBegin) {
      const std::optional<std::string> inner = literal_group_text(items, i);
      if (!inner) return std::nullopt;
      body += *inner;
      // Lands on the inner GroupEnd, which the loop's ++i then steps over, so no GroupEnd reaches
      // the last branch.
      i = item.match;
    } else {
      return std::nullopt;
    }
  }
  std::string text;
  text.reserve(body.size() * static_cast<std::size_t>(items[begin].n));
  for (int r = 0; r < items[begin].n; ++r) text += body;
  return text;
}

// Replaces every group of literals only by one literal with its whole text, so that a rule
// such as 70("-") is written as one piece instead of 70. A statement writes exactly the same
// characters either way. REVERSION, an item index, is moved along with its item.
void fold_literal_groups(std::vector<LayoutItem>& items, std::size_t& reversion) {
  std::vector<LayoutItem> folded;
  folded.reserve(items.size());
  std::vector<std::size_t> open;  // indices in folded of unclosed GroupBegin items
  std::size_t new_reversion = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Taken before the item is folded or copied, so it is the new index either way. For 70("-") /
    // 2(I5) the reversion moves from 4 to 2. It is 0 or a top-level GroupBegin, so the jump over a
    // folded group cannot skip it.
    if (i == reversion) new_reversion = folded.size();
    LayoutItem item = items[i];
    if (item.kind == LayoutItem::Kind::GroupBegin) {
      // The outermost group is tried first; if it holds anything but literals, its inner groups
      // still get their own try.
      if (std::optional<std::string> text = literal_group_text(items, i)) {
        LayoutItem literal;
        literal.kind = LayoutItem::Kind::Literal;
        literal.text = std::move(*text);
        folded.push_back(std::move(literal));
        i = item.match;
        continue;
      }
      open.push_back(folded.size());
    } else if (item.kind == LayoutItem::Kind::GroupEnd) {
      const std::size_t begin = open.back();
      open.pop_back();
      // Folding shifts the indices, so both ends of a kept group are linked anew within folded.
      item.match = begin;
      folded[begin].match = folded.size();
    }
    folded.push_back(std::move(item));
  }
  items = std::move(folded);
  reversion = new_reversion;
}

}  // namespace

Layout::Layout(std::string_view notation) {
  std::size_t last_top_group = 0;
  Parser(notation).run(items_, last_top_group);
  reversion_ = last_top_group == std::string_view::npos ? 0 : last_top_group;
  // Must precede the loop below, which compares indices in the folded list with reversion_.
  fold_literal_groups(items_, reversion_);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const LayoutItem& item = items_[i];
    // Fields before the reversion point do not count: I5 ("x") reverts to the literal alone, so
    // this stays false.
    if (item.is_field() && i >= reversion_) reverts_to_field_ = true;
    const bool readable = item.kind == LayoutItem::Kind::A || item.kind == LayoutItem::Kind::I ||
                          item.kind == LayoutItem::Kind::GroupBegin ||
                          item.kind == LayoutItem::Kind::GroupEnd;
    if (!readable) only_a_and_i_ = false;
  }
}

// The pointer refers into the layout's own items, so the Layout must outlive its use. 2(A1 I2)
// yields A1, I2, A1, I2, then nullptr on each call until revert().
const LayoutItem* LayoutWalker::next() {
  const std::vector<LayoutItem>& items = layout_->items();
  while (pc_ < items.size()) {
    const LayoutItem& item = items[pc_];
    if (item.kind == LayoutItem::Kind::GroupBegin) {
      repeats_.emplace_back(pc_, item.n);
      ++pc_;
    } else if (item.kind == LayoutItem::Kind::GroupEnd) {
      // The count includes the pass now ending: with n = 2 the first GroupEnd leaves 1 and jumps
      // back, the second leaves 0 and goes on.
      if (--repeats_.back().second > 0) {
        // Resumes after the GroupBegin, since visiting it again would push a second count.
        pc_ = repeats_.back().first + 1;
      } else {
        repeats_.pop_back();
        ++pc_;
      }
    } else {
      ++pc_;
      return &item;
    }
  }
  return nullptr;
}

// The reversion point lies outside every group, so an empty stack is the right state there; a
// GroupBegin at that point pushes its full count again.
void LayoutWalker::revert() {
  pc_ = layout_->reversion_point();
  repeats_.clear();
}

}  // namespace endow
