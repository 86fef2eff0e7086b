/*
 * Input refills one 64 KiB array and serves characters from it, output loops over direct writes,
 * and both retry an interrupted call while the stop flag is unset or zero.
 */
#include "console/fd_stream.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace endow {

namespace {

bool stopped(const std::atomic<int>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed) != 0;
}

}  // namespace

FdInBuf::FdInBuf(int fd, const std::atomic<int>* stop) : fd_(fd), stop_(stop), buffer_(65536) {
  // An empty get area sends the first read to underflow().
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

FdInBuf::int_type FdInBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    if (stopped(stop_)) return traits_type::eof();
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n < 0 && errno == EINTR && !stopped(stop_)) continue;
    return traits_type::eof();
  }
}

// in_avail() gets here once the get area is empty; a 0 makes Console::next_line() flush its prompt
// before reading.
std::streamsize FdInBuf::showmanyc() {
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) == 0 && n > 0) return n;
  return 0;
}

FdOutBuf::FdOutBuf(int fd, const std::atomic<int>* stop) : fd_(fd), stop_(stop) {}

std::streamsize FdOutBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    // A pipe may take part: with n = 10 and 4 written, the next pass sends 6 bytes from s + 4.
    const ssize_t w = ::write(fd_, s + done, static_cast<std::size_t>(n - done));
    if (w > 0) {
      done += w;
      continue;
    }
    if (w < 0 && errno == EINTR && !stopped(stop_)) continue;
    // A zero return sets no errno, so a stale value would remain.
    if (w == 0) errno = EIO;
    break;  // errno tells why
  }
  return done;
}

FdOutBuf::int_type FdOutBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

}  // namespace endow
