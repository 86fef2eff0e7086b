// A file the run writes (the CSV, the page, its charts, the lines of --save), under the
// rules every output of the program follows:
//
// - A regular file (or a new one) is written under a short temporary name in its own
//   folder and renamed over the name at commit(), so that the name never holds a half
//   written file: a file that cannot be completed is removed and the file of that name, if
//   any, is left as it was. The new file keeps the mode of the one it replaces.
// - A character device or a FIFO is written in place (it cannot be replaced); any other
//   kind of file (a block device, a socket, a directory) is refused.
// - A symbolic link is refused (the last component is never followed), and so is a
//   regular file with other hard links (a new file would not keep them) or one that
//   cannot be written (read-only).
// - A file another run is writing is refused: the temporary name is the same for every run
//   that writes the name, and the run writing it holds an exclusive flock(2) on it (and on
//   the existing file of that name, so that any program holding a lock on it is respected).
//
// Every write, the close and the rename are checked; the first failure throws OutputError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace endow::results {

// An output that cannot be created, for a usage error: "cannot create 'FILE': " and the
// reason.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& reason)
      : std::runtime_error("cannot create '" + path + "': " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// A write, close or rename that failed: "cannot write 'FILE': " and the cause.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder (".": the current one) and the last component of a path.
struct PathParts {
  std::string folder, name;
};
PathParts split_path(std::string_view path);

class OutputFile {
 public:
  // Opens the output under the rules above; throws FileError.
  explicit OutputFile(std::string path);
  // The same for a file in the folder of an open one (a chart beside its page), without
  // opening the folder again: `beside` must stay open as long as this file is written.
  OutputFile(std::string path, const OutputFile& beside);
  // Aborts the file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends text and hands it to the system at once; throws OutputError.
  void write(std::string_view text);
  // Appends up to `size` bytes of the file `from` at offset `at` by the kernel's copy
  // between files (copy_file_range), and returns how many it appended: fewer when the
  // kernel cannot copy the rest (not regular files, other file systems, a failure), which
  // the caller then writes. Never throws; after a commit or abort it appends nothing and
  // returns `size`, as write() ignores its text.
  std::uint64_t append_copy(int from, std::uint64_t at, std::uint64_t size) noexcept;
  // Closes the file and renames it over the one named; throws OutputError (the temporary
  // file is then gone). Later writes and commits are ignored.
  void commit();
  // Gives the file up: the temporary file is removed, the named one left as it was.
  void abort() noexcept;

  const std::string& path() const { return path_; }
  // The message of the first failure of write() or commit(), empty when there was none.
  const std::string& failure() const { return failure_; }

  // Throws the FileError the constructor would for what the path holds now (a symbolic
  // link, a directory, a file with other links, one that cannot be written, a name too
  // long), without creating anything.
  static void check(const std::string& path);

  // The short name of the temporary file of a name in its folder.
  static std::string temporary_name(std::string_view name);

 private:
  OutputFile(std::string path, const OutputFile* beside);
  void open();
  [[noreturn]] void fail(int error);
  void release() noexcept;

  std::string path_, name_, temp_;
  std::string failure_;
  int folder_ = -1;  // the folder, for the *at calls (a path longer than PATH_MAX works)
  bool own_folder_ = true;
  std::size_t name_max_ = 0;  // the longest name the folder's file system allows
  int fd_ = -1;      // what is written
  int keep_ = -1;    // with a temporary file: the second descriptor that holds its lock
  int target_ = -1;  // the existing file of the name, locked
  bool in_place_ = false;
  bool done_ = false;
};

}  // namespace endow::results
