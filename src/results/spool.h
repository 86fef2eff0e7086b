// A temporary file of the run's own, unnamed and removed with it (tmpfile(3)), that holds
// what a writer has rendered until its file is written: the report page's sections and
// charts, so that the page can put its summary first without holding every section in
// memory. Small texts are gathered in a buffer and go to the file a chunk at a time;
// pieces go on to an output by the kernel's copy between files where it can. Every write
// and read is checked; a failure throws OutputError.
//
// Each text takes the next stretch of the file, whatever thread writes it: write_together()
// may be called from many threads at once (each call takes its stretch first and then
// writes it where it is), so that the threads that draw the page's sections also spool
// them. write(), copy() and read() are for one thread, while no write_together() runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <span>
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
  // Writes the texts one after another, by one system call where it can, and returns where
  // the first begins: each of the others begins where the one before it ends. Safe from
  // many threads at once.
  std::uint64_t write_together(std::span<const std::string_view> texts);
  // Writes a piece of the spool to an output, or reads it back.
  void copy(const Piece& piece, OutputFile& to);
  std::string read(const Piece& piece);

 private:
  // Reads size bytes at `at` into `to`, all of them.
  void read_at(std::uint64_t at, std::size_t size, char* to);
  void put(std::string_view text, std::uint64_t at);
  void flush();
  [[noreturn]] void fail(int error) const;

  static constexpr std::size_t kBuffer = std::size_t{1} << 16;

  std::string path_;
  std::FILE* file_ = nullptr;  // only its descriptor is used
  int fd_ = -1;
  // The end of what is written or taken to be written, in the file and in the buffer.
  std::atomic<std::uint64_t> size_{0};
  std::string buffer_;          // what the file does not hold yet, from buffer_at_ on
  std::uint64_t buffer_at_ = 0;
};

}  // namespace endow::results
