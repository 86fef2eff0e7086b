// A file of results written under a temporary name beside the one named and renamed over it
// once complete, so that the named file is never seen half written; what was written stays
// in the temporary file if the run is cut short.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace endow::results {

// A file of results that cannot be created: the reason, for a usage error.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Creates the temporary file (mode 0644 less the umask); throws FileError.
  explicit OutputFile(std::string path);
  // Removes the temporary file when it was never committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends text and hands it to the system at once.
  void write(std::string_view text);
  // Closes the file and renames it over the one named; later writes are ignored.
  void commit();
  const std::string& path() const { return path_; }

 private:
  std::string path_, temp_;
  int fd_ = -1;
};

}  // namespace endow::results
