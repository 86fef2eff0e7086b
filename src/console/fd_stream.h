// Stream buffers over the process's file descriptors, for the console of the program: a
// read or a write that a signal interrupts (EINTR) ends, instead of being restarted, once
// the stop flag is set, so that a run waiting for its input or for a full pipe notices the
// signal; and a failed write leaves errno as the system set it.
#pragma once

#include <atomic>
#include <streambuf>
#include <vector>

namespace endow {

// Input from a file descriptor, buffered. The end of the input, a read error and a read
// interrupted once the stop flag is set all read as the end of the input.
class FdInBuf : public std::streambuf {
 public:
  explicit FdInBuf(int fd, const std::atomic<int>* stop = nullptr);

 protected:
  int_type underflow() override;
  // The bytes that can be read without waiting (FIONREAD), 0 when unknown.
  std::streamsize showmanyc() override;

 private:
  int fd_;
  const std::atomic<int>* stop_;
  std::vector<char> buffer_;
};

// Output to a file descriptor, unbuffered: every write goes to the system at once (the
// console keeps its own buffer). A write that fails, or is interrupted once the stop flag
// is set, fails the stream.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd, const std::atomic<int>* stop = nullptr);

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  int fd_;
  const std::atomic<int>* stop_;
};

}  // namespace endow
