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
// read that would wait, at stop() and report_error(), by flush(), in the destructor, and
// with a record completed a second or more after the last flush. A stream that fails a
// write or a flush throws OutputFailure (not from the destructor).
//
// Stop. With a stop flag, a read and a record that find it set (non-zero: a signal number)
// throw Interrupted instead, so that a run ends at its next read or record once a signal
// has asked it to; a read the signal cuts short ends the same way.
//
// Input. A line ends at LF; a CR right before the LF belongs to the line end; every other
// byte is data. A last line without LF is still a line. Failures throw ConsoleError whose
// what() is the upper-case name of the failure ("END OF INPUT", "INVALID INTEGER",
// "INVALID NUMBER", "INVALID REPEAT COUNT", "NUMBER LONGER THAN 100 CHARACTERS",
// "NUMBER OUT OF RANGE", "INPUT LINE LONGER THAN 1048576 CHARACTERS").
//
// Retry (a person at a terminal). A read whose line holds a value that cannot be read does
// not fail: the console prints one record naming the fault and quoting what was typed,
// puts the targets of the read back to their values before it, sends again the records
// written since the last read (its prompt) and reads again. The end of the input still
// fails the read. A free-form read is also typed again when its last line holds more values
// than the read takes (a person who types "10,000" means one value, not two), and while it
// waits for the values a line did not give it says how many it still wants.
//
// Save. Every line of a read that completes is also written to the save stream, as typed
// (its line end as LF), and the stream is flushed: the file replays the session.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/layout.h"

namespace endow {

class ConsoleError : public std::runtime_error {
 public:
  // The faults of a read that a person can put right by typing the line again; Other is
  // every other failure (the end of the input, an arithmetic fault of the dialogue).
  enum class Fault { Other, Integer, Number, RepeatCount, NumberLength, Range, LineLength, Values };

  explicit ConsoleError(const char* what) : std::runtime_error(what) {}
  ConsoleError(const char* what, Fault fault, std::string_view typed)
      : std::runtime_error(what), fault_(fault), typed_(typed) {}
  // Fault::Values: the line holds `held` values where the read took `taken` from it.
  ConsoleError(const char* what, std::string_view line, std::uint64_t held, std::uint64_t taken)
      : std::runtime_error(what), fault_(Fault::Values), typed_(line), held_(held), taken_(taken) {}

  Fault fault() const { return fault_; }
  // The text that could not be read: the value, the field or the line.
  const std::string& typed() const { return typed_; }
  std::uint64_t held() const { return held_; }
  std::uint64_t taken() const { return taken_; }

 private:
  Fault fault_ = Fault::Other;
  std::string typed_;
  std::uint64_t held_ = 0, taken_ = 0;
};

// The output stream or the save stream failed a write or a flush; `error` is errno as the
// failure left it (0 when unknown).
class OutputFailure : public std::runtime_error {
 public:
  enum class Stream { Output, Save };
  OutputFailure(Stream stream, int error)
      : std::runtime_error(stream == Stream::Output ? "console output failed" : "save failed"),
        stream_(stream), error_(error) {}
  Stream stream() const { return stream_; }
  int error() const { return error_; }

 private:
  Stream stream_;
  int error_;
};

// The stop flag was found set at a read or a record.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal) : std::runtime_error("interrupted"), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

struct ConsoleOptions {
  // Write every line read back, followed by CR LF, right after it is read, so that a
  // session fed from a file shows what a terminal would.
  bool echo = false;
  // Report a value that cannot be read and read again (the input is a person at a
  // terminal) instead of failing.
  bool retry = false;
  // Where every accepted line is also written (none when null).
  std::ostream* save = nullptr;
  // Set (to a signal number) when the run is to stop; none when null.
  const std::atomic<int>* stop = nullptr;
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
  Console(std::istream& in, std::ostream& out, const ConsoleOptions& options);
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
  // values, a slash) leave their targets unchanged; the rest of the last line is discarded
  // (with retry, a last line that holds more values than the read takes is typed again).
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
  void read_fields(const Layout& fields, std::span<const Target> targets);
  // The read completed: its lines go to the save stream, and a new prompt begins.
  void accept();
  // The read failed: rethrows unless it can be typed again; else reports the fault, drops
  // the lines of the read and sends the prompt again.
  void retry_or_rethrow(const ConsoleError& e);
  // With retry: a record that is no part of the prompt (it is not sent again with it).
  void note(const Layout& layout, std::initializer_list<Value> values);
  void spill();
  // Throws Interrupted when the stop flag is set.
  void check_stop() const;

  std::istream& in_;
  std::ostream& out_;
  bool echo_;
  bool retry_;
  std::ostream* save_;
  const std::atomic<int>* stop_;
  static std::chrono::nanoseconds coarse_now();
  std::chrono::nanoseconds flushed_ = coarse_now();
  bool line_open_ = false;
  std::string buffer_;  // output not yet written to out_
  std::string line_;    // the input line last read
  bool line_cut_ = false;  // line_ is too long, and its rest is still unread
  std::string lines_;   // with save: the lines of the read under way, each ended by LF
  std::vector<std::string> prompt_;  // with retry: the records sent since the last read
};

}  // namespace endow
