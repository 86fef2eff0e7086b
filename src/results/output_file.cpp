#include "results/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace endow::results {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw FileError("'" + path_ + "' is a directory");
  }
  std::vector<char> name(path_.begin(), path_.end());
  for (const char c : std::string_view(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());  // O_EXCL: never an existing file
  if (fd_ < 0) throw FileError("cannot create '" + path_ + "': " + std::strerror(errno));
  temp_ = name.data();
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0644 & ~mask);
}

// A file destroyed before its commit belongs to a run that never began (a later file of
// results could not be created: a usage error), so its temporary file goes too. A run cut
// short by a signal never gets here and leaves the temporary file with what was written.
OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

void OutputFile::write(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size() && fd_ >= 0) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void OutputFile::commit() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  std::rename(temp_.c_str(), path_.c_str());
}

}  // namespace endow::results
