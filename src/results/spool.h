// Temporary files of the run's own, unnamed and removed with it (tmpfile(3)), that hold
// what a writer has rendered until its file is written: the report page's sections and
// charts, so that the page can put its summary first without holding every section in
// memory. Pieces go on to an output by the kernel's copy between files where it can. Every
// write and read is checked; a failure throws OutputError.
//
// The spool has lanes, a temporary file each, so that threads that write at once each
// write a file of their own: writes to one file wait on each other in the kernel (they take
// the file's lock in turn), and threads that finish drawing their sections together would
// spend the time of all their writes waiting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "results/output_file.h"

namespace endow::results {

class Spool {
 public:
  // The stretch of a lane's file a text was written to (a writer keeps one for each of
  // tens of thousands of charts: 16 bytes).
  struct Piece {
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    std::uint32_t lane = 0;
  };

  // For the file `path` whose contents it holds, which its messages name, with one lane;
  // throws OutputError when no temporary file can be made.
  explicit Spool(std::string path);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Makes room for lanes 0 to lanes - 1 (a lane's file is made when it is first written).
  // Not while anything is written.
  void lanes(unsigned lanes);
  // Writes the texts one after another at the end of a lane, by one system call where it
  // can, and returns the piece they make together (less than 4 GiB). Calls on different
  // lanes may run at once; a lane is written by one thread at a time.
  Piece write(std::span<const std::string_view> texts, unsigned lane = 0);
  Piece write(std::string_view text, unsigned lane = 0) { return write({&text, 1}, lane); }
  // Writes a piece of the spool to an output, or reads it back; read() may be called from
  // many threads at once, while nothing is written.
  void copy(const Piece& piece, OutputFile& to) const;
  std::string read(const Piece& piece) const;

 private:
  struct Lane {
    std::FILE* file = nullptr;  // only its descriptor is used
    int fd = -1;
    std::uint64_t size = 0;
  };
  // Opens a lane's file.
  void open(Lane& lane) const;
  // Reads size bytes of the lane's file at `at` into `to`, all of them.
  void read_at(const Lane& lane, std::uint64_t at, std::size_t size, char* to) const;
  [[noreturn]] void fail(int error) const;

  static constexpr std::size_t kChunk = std::size_t{1} << 16;

  std::string path_;
  std::vector<Lane> lanes_;
};

}  // namespace endow::results
