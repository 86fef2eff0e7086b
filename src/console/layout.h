// Record layouts: a fixed list of items (literal texts, record ends, skips, tabs, scale
// factors, character/integer/fixed/scientific fields and repeated groups), parsed once from
// the program's own layout notation, and a walker that hands out the items in the order a
// statement carries them out.
//
// Notation, items separated by blanks:
//   "text" or 'text'  literal; a doubled delimiter inside stands for one (' "' is blank+quote)
//   /                 end of record
//   nX                skip n columns            Tn   tab to column n
//   kP                scale factor k (may be signed, may be glued to the next item: 1PE12.5)
//   Aw  Iw  Fw.d  Ew.d  fields
//   r( ... )          group repeated r times (r omitted: once); groups nest
// The reversion point is the start of the last top-level group, else the start of the
// layout. Bad notation is a programming error and throws std::invalid_argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace endow {

struct LayoutItem {
  enum class Kind { Literal, EndRecord, Skip, Tab, Scale, A, I, F, E, GroupBegin, GroupEnd };
  Kind kind = Kind::Literal;
  int n = 0;              // Skip/Tab: columns; Scale: k; A/I/F/E: width w; GroupBegin: repeat r
  int d = 0;              // F/E: digits after the point
  std::size_t match = 0;  // GroupBegin: index of its GroupEnd; GroupEnd: index of its GroupBegin
  std::string text;       // Literal: the characters between the delimiters

  bool is_field() const noexcept {
    return kind == Kind::A || kind == Kind::I || kind == Kind::F || kind == Kind::E;
  }
};

class Layout {
 public:
  explicit Layout(std::string_view notation);

  // Items in notation order; a group is a GroupBegin ... GroupEnd bracket, except that a
  // group of literals only is held as the one literal it amounts to (70("-") as 70 dashes).
  const std::vector<LayoutItem>& items() const noexcept { return items_; }
  // Index of the item where a statement with values left over continues.
  std::size_t reversion_point() const noexcept { return reversion_; }
  // True when the items from the reversion point on contain a field, i.e. the layout can
  // take any number of values.
  bool reverts_to_field() const noexcept { return reverts_to_field_; }
  // True when every item is an A or I field or a group of them (layouts usable for a read).
  bool only_a_and_i_fields() const noexcept { return only_a_and_i_; }

 private:
  std::vector<LayoutItem> items_;
  std::size_t reversion_ = 0;
  bool reverts_to_field_ = false;
  bool only_a_and_i_ = true;
};

// Hands out the items of a layout in execution order, repeating groups, until the end of the
// layout (nullptr). revert() continues at the reversion point with fresh group counts.
class LayoutWalker {
 public:
  explicit LayoutWalker(const Layout& layout) : layout_(&layout) {}

  const LayoutItem* next();
  void revert();
  const Layout& layout() const noexcept { return *layout_; }

 private:
  const Layout* layout_;
  std::size_t pc_ = 0;
  std::vector<std::pair<std::size_t, int>> repeats_;  // (GroupBegin index, passes left)
};

}  // namespace endow
