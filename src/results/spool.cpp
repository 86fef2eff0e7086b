#include "results/spool.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// The file's descriptor is written with pwrite where each text's stretch is and read with
// pread, never moved.
void Spool::put(std::string_view text, std::uint64_t at) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(EIO);
    done += static_cast<std::size_t>(n);
  }
}

void Spool::flush() {
  if (buffer_.empty()) return;
  put(buffer_, buffer_at_);
  buffer_.clear();
}

Spool::Piece Spool::write(std::string_view text) {
  const Piece piece{size_.load(std::memory_order_relaxed), text.size()};
  // A large text (a report's section) goes to the file from where it is, not copied first.
  // The buffer holds one stretch: a text that does not follow it (write_together() took the
  // stretch after it) starts another.
  const bool large = text.size() >= kBuffer / 4;
  if (large || buffer_.size() + text.size() > kBuffer || buffer_at_ + buffer_.size() != piece.at) {
    flush();
  }
  if (large) {
    put(text, piece.at);
  } else {
    if (buffer_.empty()) buffer_at_ = piece.at;
    buffer_ += text;
  }
  size_.store(piece.at + text.size(), std::memory_order_relaxed);
  return piece;
}

std::uint64_t Spool::write_together(std::span<const std::string_view> texts) {
  std::uint64_t size = 0;
  for (const std::string_view t : texts) size += t.size();
  const std::uint64_t at = size_.fetch_add(size, std::memory_order_relaxed);
  // pwritev takes at most IOV_MAX texts a call and may write fewer bytes than asked: the
  // texts left, the first of them from where the write stopped.
  std::vector<iovec> left;
  left.reserve(texts.size());
  for (const std::string_view t : texts) {
    if (!t.empty()) left.push_back(iovec{const_cast<char*>(t.data()), t.size()});
  }
  std::size_t first = 0;
  for (std::uint64_t done = 0; done < size;) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    const ssize_t n = ::pwritev(fd_, left.data() + first, count, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(EIO);
    done += static_cast<std::uint64_t>(n);
    for (auto written = static_cast<std::size_t>(n); written > 0;) {
      iovec& v = left[first];
      const std::size_t part = std::min(written, v.iov_len);
      v.iov_base = static_cast<char*>(v.iov_base) + part;
      v.iov_len -= part;
      written -= part;
      if (v.iov_len == 0) ++first;
    }
  }
  return at;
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
