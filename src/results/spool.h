// A temporary file of the run's own, unnamed and removed with it (tmpfile(3)), that holds
// what a writer has rendered until its file is written: the report page's sections and
// charts, so that the page can put its summary first without holding every section in
// memory. Every write and read is checked; a failure throws OutputError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "results/output_file.h"

namespace endow::results {

class Spool {
 public:
  // The stretch of the spool a text was written to.
  struct Piece {
    std::uint64_t at = 0, size = 0;
  };

  // For the file `path` whose contents it holds, which its messages name; throws
  // OutputError when no temporary file can be made.
  explicit Spool(std::string path);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  Piece write(std::string_view text);
  // Writes a piece of the spool to an output, or reads it back.
  void copy(const Piece& piece, OutputFile& to);
  std::string read(const Piece& piece);

 private:
  template <class Take>
  void read_piece(const Piece& piece, const Take& take);

  [[noreturn]] void fail() const;

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace endow::results
