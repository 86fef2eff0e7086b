// Console output: write statements, records, the open-line rule and the closing texts.
#include "console/console.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <type_traits>

#include "console/edit.h"

namespace endow {

namespace {

// A record longer than this comes from a faulty layout.
constexpr std::size_t kMaxRecord = 1 << 20;
// Room reserved for the record being built: more than the widest record the program writes.
constexpr std::size_t kRecordReserve = 128;
// Buffered output beyond this is handed to the stream early (without flushing it).
constexpr std::size_t kSpill = 1 << 16;

constexpr std::string_view kLineEnd = "\r\n";

std::string field_text(const LayoutItem& item, const Value& value, int scale) {
  switch (item.kind) {
    case LayoutItem::Kind::A:
      if (const auto* s = std::get_if<std::string_view>(&value)) return edit_A(*s, item.n);
      break;
    case LayoutItem::Kind::I:
      if (const auto* i = std::get_if<std::int32_t>(&value)) return edit_I(*i, item.n);
      break;
    case LayoutItem::Kind::F:
      if (const auto* x = std::get_if<double>(&value)) return edit_F(*x, item.n, item.d, scale);
      break;
    case LayoutItem::Kind::E:
      if (const auto* x = std::get_if<double>(&value)) return edit_E(*x, item.n, item.d, scale);
      break;
    default:
      break;
  }
  throw std::invalid_argument("value of the wrong kind for its field");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Statement

Console::Statement::Statement(Console& console, const Layout& layout)
    : console_(&console), walker_(layout) {
  record_.reserve(kRecordReserve);  // one allocation for the records of a usual statement
}

Console::Statement::Statement(Statement&& other) noexcept
    : console_(other.console_),
      walker_(std::move(other.walker_)),
      record_(std::move(other.record_)),
      pos_(other.pos_),
      scale_(other.scale_),
      open_(other.open_) {
  other.open_ = false;
}

Console::Statement::~Statement() {
  if (!open_) return;
  try {
    close();
  } catch (...) {
    // Only an allocation failure can get here; a destructor must not throw.
  }
}

Console::Statement& Console::Statement::put(const Value& value) {
  if (!open_) throw std::logic_error("write statement already closed");
  if (const auto* array = std::get_if<std::span<const double>>(&value)) {
    for (const double x : *array) put_scalar(x);
  } else {
    put_scalar(value);
  }
  return *this;
}

void Console::Statement::put_scalar(const Value& value) {
  for (;;) {
    const LayoutItem* item = walker_.next();
    if (item == nullptr) {
      // End of the layout with a value in hand: next record, from the reversion point.
      if (!walker_.layout().reverts_to_field()) {
        throw std::invalid_argument("layout has no field for the value");
      }
      complete_record();
      walker_.revert();
      continue;
    }
    if (!item->is_field()) {
      carry_out(*item);
      continue;
    }
    write_text(field_text(*item, value, scale_));
    return;
  }
}

void Console::Statement::close() {
  if (!open_) throw std::logic_error("write statement already closed");
  // Items up to the next field (which finds no value) or the end of the layout.
  for (const LayoutItem* item = walker_.next(); item != nullptr && !item->is_field();
       item = walker_.next()) {
    carry_out(*item);
  }
  complete_record();
  open_ = false;
}

void Console::Statement::carry_out(const LayoutItem& item) {
  switch (item.kind) {
    case LayoutItem::Kind::Literal:
      write_text(item.text);
      break;
    case LayoutItem::Kind::EndRecord:
      complete_record();
      break;
    case LayoutItem::Kind::Skip:
      pos_ = std::min(pos_ + static_cast<std::size_t>(item.n), kMaxRecord + 1);
      break;
    case LayoutItem::Kind::Tab:
      pos_ = static_cast<std::size_t>(item.n);
      break;
    case LayoutItem::Kind::Scale:
      scale_ = item.n;
      break;
    default:
      break;
  }
}

void Console::Statement::write_text(std::string_view text) {
  const std::size_t at = pos_ - 1;  // index of the current column
  if (at + text.size() > kMaxRecord) throw std::invalid_argument("record too long");
  if (record_.size() <= at) {
    record_.resize(at, ' ');  // a gap is filled with blanks
    record_.append(text);
  } else {
    record_.replace(at, text.size(), text);  // overwrites, and extends the record if need be
  }
  pos_ += text.size();
}

void Console::Statement::complete_record() {
  console_->send_record(record_);
  record_.clear();
  pos_ = 1;
}

// ---------------------------------------------------------------------------------------
// Console output

Console::Console(std::istream& in, std::ostream& out, bool echo)
    : Console(in, out, ConsoleOptions{.echo = echo}) {}

Console::Console(std::istream& in, std::ostream& out, const ConsoleOptions& options)
    : in_(in), out_(out), echo_(options.echo), retry_(options.retry), save_(options.save),
      stop_(options.stop) {}

Console::~Console() {
  try {
    flush();
  } catch (...) {
    // The stream may throw if exceptions are enabled on it; a destructor must not.
  }
}

Console::Statement Console::open(const Layout& layout) { return Statement(*this, layout); }

void Console::write(const Layout& layout, std::initializer_list<Value> values) {
  Statement statement = open(layout);
  for (const Value& value : values) statement.put(value);
  statement.close();
}

void Console::check_stop() const {
  if (stop_ == nullptr) return;
  const int signal = stop_->load(std::memory_order_relaxed);
  if (signal != 0) throw Interrupted(signal);
}

// The monotonic clock to a few milliseconds, which is all the flush once a second needs: on
// Linux the kernel's coarse clock, read without a system call and without the hardware
// clock that a precise reading takes (read for every record, that was a tenth of the
// console's time on a virtual machine).
std::chrono::nanoseconds Console::coarse_now() {
#if defined(__linux__)
  timespec t{};
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &t) == 0) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }
#endif
  return std::chrono::steady_clock::now().time_since_epoch();
}

void Console::send_record(std::string_view columns) {
  check_stop();
  if (retry_) prompt_.emplace_back(columns);
  if (line_open_) buffer_.append(kLineEnd);
  if (columns.size() > 1) buffer_.append(columns.substr(1));  // column 1 is not shown
  line_open_ = true;
  spill();
  // A session whose reads never wait (a script) still reaches its file as it goes.
  if (coarse_now() - flushed_ >= std::chrono::seconds(1)) flush();
}

void Console::end_open_line() {
  if (!line_open_) return;
  buffer_.append(kLineEnd);
  line_open_ = false;
}

void Console::stop() {
  end_open_line();
  buffer_.append("Stop - Program terminated.");
  buffer_.append(kLineEnd);
  flush();
}

void Console::report_error(std::string_view what) {
  end_open_line();
  buffer_.append("ERROR : ");
  buffer_.append(what);
  buffer_.append(" - PROGRAM TERMINATED");
  buffer_.append(kLineEnd);
  flush();
}

void Console::spill() {
  if (buffer_.size() < kSpill) return;
  errno = 0;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
  if (!out_) throw OutputFailure(OutputFailure::Stream::Output, errno);
}

void Console::flush() {
  errno = 0;
  if (!buffer_.empty()) {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  out_.flush();
  flushed_ = coarse_now();
  if (!out_) throw OutputFailure(OutputFailure::Stream::Output, errno);
}

}  // namespace endow
