// The console: write statements that build records from a layout and values, formatted
// reads (A and I fields) and free-form reads of numbers, and the two ways a run ends.
//
// Output model. A record is a row of columns numbered from 1 with a position and a length
// (the highest column written). Column 1 is the carriage-control column and is never sent.
// A completed record is sent as: a line end (CR LF) if a line is open, then columns 2 to the
// length, and the line is then open. So a line end goes out only before the next record, or
// before a read; a record completed while no line is open prints where the cursor stands.
//
// Output is kept in a buffer and written to the output stream (write + flush) before every
// read, at stop() and report_error(), by flush() and in the destructor.
//
// Input. A line ends at LF; a CR right before the LF belongs to the line end; every other
// byte is data. A last line without LF is still a line. Failures throw ConsoleError whose
// what() is the upper-case name of the failure ("END OF INPUT", "INVALID INTEGER",
// "INVALID NUMBER", "INVALID REPEAT COUNT", "NUMBER LONGER THAN 100 CHARACTERS",
// "NUMBER OUT OF RANGE", "INPUT LINE LONGER THAN 1048576 CHARACTERS").
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "console/layout.h"

namespace endow {

class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value of a write statement; a span stands for its elements in order.
using Value = std::variant<std::string_view, std::int32_t, double, std::span<const double>>;

class Console {
 public:
  // Longest input line accepted, line end excluded.
  static constexpr std::size_t kMaxLine = 1048576;
  // Longest free-form number (after a repeat count r*).
  static constexpr std::size_t kMaxNumber = 100;

  // With echo, every line read is written back, followed by CR LF, right after it is read,
  // so that a session fed from a file shows what a terminal would.
  Console(std::istream& in, std::ostream& out, bool echo = false);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // A write statement whose values arrive in pieces; the output is exactly what one
  // statement with all the values gives. The layout must outlive the statement.
  // Programming errors throw std::invalid_argument: a value of the wrong kind for its
  // field, or values left over for a layout that has no field to take them.
  class Statement {
   public:
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement();  // closes the statement if it is still open

    Statement& put(const Value& value);
    Statement& operator<<(const Value& value) { return put(value); }
    // Carries out the items up to the next field or the end of the layout and completes
    // the record. Further put() or close() calls throw std::logic_error.
    void close();

   private:
    friend class Console;
    Statement(Console& console, const Layout& layout);
    void put_scalar(const Value& value);
    void carry_out(const LayoutItem& item);
    void write_text(std::string_view text);
    void complete_record();

    Console* console_;
    LayoutWalker walker_;
    std::string record_;    // columns 1.. of the record being built (size = its length)
    std::size_t pos_ = 1;   // current column
    int scale_ = 0;         // scale factor for F and E fields
    bool open_ = true;
  };

  Statement open(const Layout& layout);
  Statement open(Layout&&) = delete;  // the statement keeps a reference to its layout
  void write(const Layout& layout, std::initializer_list<Value> values = {});

  // Formatted read of one line with a layout of A and I fields only. Aw sets its string to
  // exactly w characters (filled up with blanks at the line end); Iw takes up to w characters,
  // stopping at the line end or a comma (which it consumes), ignores blanks, and needs an
  // optional sign and digits (empty: 0). Targets beyond the layout's fields continue at the
  // reversion point on the next line.
  using Target = std::variant<std::string*, std::int32_t*>;
  void read(const Layout& fields, std::initializer_list<Target> targets);
  void read(const Layout& fields, std::span<const Target> targets);

  // Free-form read of numbers, over as many lines as it takes; values not given (empty
  // values, a slash) leave their targets unchanged; the rest of the last line is discarded.
  void read_list(std::initializer_list<double*> targets);
  void read_list(std::span<double* const> targets);

  // End of the run: end the open line, then the closing text and CR LF; then flush.
  void stop();                                 // "Stop - Program terminated."
  void report_error(std::string_view what);    // "ERROR : " what " - PROGRAM TERMINATED"

  void flush();

 private:
  class ListReader;
  void send_record(std::string_view columns);
  void end_open_line();
  void begin_read();
  void next_line();  // reads line_, echoes it
  void read_raw_line();
  void spill();

  std::istream& in_;
  std::ostream& out_;
  bool echo_;
  bool line_open_ = false;
  std::string buffer_;  // output not yet written to out_
  std::string line_;    // the input line last read
};

}  // namespace endow
