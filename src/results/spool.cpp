#include "results/spool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace endow::results {

// A failure of the spool is one of the file it holds the contents of.
void Spool::fail() const {
  throw OutputError("cannot write '" + path_ + "': " + std::strerror(errno));
}

Spool::Spool(std::string path) : path_(std::move(path)), file_(std::tmpfile()) {
  if (file_ == nullptr) fail();
}

Spool::~Spool() { std::fclose(file_); }

Spool::Piece Spool::write(std::string_view text) {
  const Piece piece{size_, text.size()};
  if (std::fseek(file_, 0, SEEK_END) != 0) fail();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
  size_ += text.size();
  return piece;
}

template <class Take>
void Spool::read_piece(const Piece& piece, const Take& take) {
  if (std::fflush(file_) != 0) fail();
  if (std::fseek(file_, static_cast<long>(piece.at), SEEK_SET) != 0) fail();
  std::vector<char> chunk(std::size_t{1} << 16);
  for (std::uint64_t left = piece.size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    if (std::fread(chunk.data(), 1, n, file_) != n) fail();
    take(std::string_view(chunk.data(), n));
    left -= n;
  }
}

void Spool::copy(const Piece& piece, OutputFile& to) {
  read_piece(piece, [&](std::string_view text) { to.write(text); });
}

std::string Spool::read(const Piece& piece) {
  std::string s;
  read_piece(piece, [&](std::string_view text) { s += text; });
  return s;
}

}  // namespace endow::results
