// A temporary file of the run's own, unnamed and removed with it (tmpfile(3)), that holds
// what a writer has rendered until its file is written: the report page's sections and
// charts, so that the page can put its summary first without holding every section in
// memory. Small texts are gathered in a buffer and go to the file a chunk at a time;
// pieces go on to an output by the kernel's copy between files where it can. Every write
// and read is checked; a failure throws OutputError.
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
  // Reads size bytes at `at` into `to`, all of them.
  void read_at(std::uint64_t at, std::size_t size, char* to);
  void put(std::string_view text);
  void flush();
  [[noreturn]] void fail(int error) const;

  static constexpr std::size_t kBuffer = std::size_t{1} << 16;

  std::string path_;
  std::FILE* file_ = nullptr;  // only its descriptor is used
  int fd_ = -1;
  std::uint64_t size_ = 0;     // in the file and in the buffer
  std::string buffer_;         // what the file does not hold yet, at its end
};

}  // namespace endow::results
