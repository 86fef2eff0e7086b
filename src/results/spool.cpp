#include "results/spool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace endow::results {

// A failure of the spool is one of the file it holds the contents of.
void Spool::fail(int error) const {
  throw OutputError("cannot write '" + path_ + "': " + std::strerror(error));
}

Spool::Spool(std::string path) : path_(std::move(path)), file_(std::tmpfile()) {
  if (file_ == nullptr) fail(errno);
  fd_ = ::fileno(file_);
  buffer_.reserve(kBuffer);
}

Spool::~Spool() { std::fclose(file_); }

// The file's descriptor is written at its end and read with pread, never moved.
void Spool::put(std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(EIO);
    done += static_cast<std::size_t>(n);
  }
}

void Spool::flush() {
  put(buffer_);
  buffer_.clear();
}

Spool::Piece Spool::write(std::string_view text) {
  const Piece piece{size_, text.size()};
  // A large text (a report's section) goes to the file from where it is, not copied first.
  const bool large = text.size() >= kBuffer / 4;
  if (large || buffer_.size() + text.size() > kBuffer) flush();
  if (large) {
    put(text);
  } else {
    buffer_ += text;
  }
  size_ += text.size();
  return piece;
}

void Spool::read_at(std::uint64_t at, std::size_t size, char* to) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pread(fd_, to + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(EIO);  // the spool is shorter than what was written to it
    done += static_cast<std::size_t>(n);
  }
}

void Spool::copy(const Piece& piece, OutputFile& to) {
  flush();
  // What the kernel cannot copy (another file system, a FIFO, a failure on either side) is
  // read and written here, so that a failure is told as the reading or the writing one.
  std::uint64_t done = to.append_copy(fd_, piece.at, piece.size);
  if (done == piece.size) return;
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, kBuffer)));
  while (done < piece.size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, chunk.size()));
    read_at(piece.at + done, n, chunk.data());
    to.write(std::string_view(chunk.data(), n));
    done += n;
  }
}

std::string Spool::read(const Piece& piece) {
  flush();
  std::string s(static_cast<std::size_t>(piece.size), '\0');
  read_at(piece.at, s.size(), s.data());
  return s;
}

}  // namespace endow::results
