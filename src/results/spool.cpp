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

void Spool::open(Lane& lane) const {
  lane.file = std::tmpfile();
  if (lane.file == nullptr) fail(errno);
  lane.fd = ::fileno(lane.file);
}

Spool::Spool(std::string path) : path_(std::move(path)), lanes_(1) { open(lanes_[0]); }

Spool::~Spool() {
  for (const Lane& lane : lanes_) {
    if (lane.file != nullptr) std::fclose(lane.file);
  }
}

void Spool::lanes(unsigned lanes) {
  if (lanes > lanes_.size()) lanes_.resize(lanes);
}

// Each lane's file is written with pwritev where its texts go and read with pread, its
// offset never moved.
Spool::Piece Spool::write(std::span<const std::string_view> texts, unsigned lane_number) {
  Lane& lane = lanes_.at(lane_number);
  if (lane.file == nullptr) open(lane);
  std::uint64_t size = 0;
  for (const std::string_view t : texts) size += t.size();
  if (size > UINT32_MAX) fail(EFBIG);
  const Piece piece{lane.size, static_cast<std::uint32_t>(size), lane_number};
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
    const ssize_t n = ::pwritev(lane.fd, left.data() + first, count, static_cast<off_t>(piece.at + done));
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
  lane.size += size;
  return piece;
}

void Spool::read_at(const Lane& lane, std::uint64_t at, std::size_t size, char* to) const {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pread(lane.fd, to + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(EIO);  // the spool is shorter than what was written to it
    done += static_cast<std::size_t>(n);
  }
}

void Spool::copy(const Piece& piece, OutputFile& to) const {
  if (piece.size == 0) return;
  const Lane& lane = lanes_.at(piece.lane);
  // What the kernel cannot copy (another file system, a FIFO, a failure on either side) is
  // read and written here, so that a failure is told as the reading or the writing one.
  std::uint64_t done = to.append_copy(lane.fd, piece.at, piece.size);
  if (done == piece.size) return;
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, kChunk)));
  while (done < piece.size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, chunk.size()));
    read_at(lane, piece.at + done, n, chunk.data());
    to.write(std::string_view(chunk.data(), n));
    done += n;
  }
}

std::string Spool::read(const Piece& piece) const {
  std::string s(static_cast<std::size_t>(piece.size), '\0');
  if (piece.size > 0) read_at(lanes_.at(piece.lane), piece.at, s.size(), s.data());
  return s;
}

}  // namespace endow::results
