#include "results/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace endow::results {

namespace {

std::string cause(int error) { return std::strerror(error); }

void close_fd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PathParts split_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// FNV-1a of the name: the same short name for every run that writes it, 27 bytes whatever
// the length of the name.
std::string OutputFile::temporary_name(std::string_view name) {
  std::uint64_t h = 14695981039346656037u;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211u;
  }
  char text[32];
  std::snprintf(text, sizeof text, ".endow-%016llx.tmp", static_cast<unsigned long long>(h));
  return text;
}

namespace {

enum class Kind { New, InPlace, Regular };

// The longest name a file in the folder may have.
std::size_t name_max(int folder) {
  const long limit = ::fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The permissions the system gives a new file (0644 less the process's file mode creation
// mask). The program never changes its mask, so it is read once: reading it means setting
// it, and the moment between the two calls is not repeated for every file.
mode_t new_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0644 & ~mask);
  }();
  return mode;
}

// What the name in the folder holds, under the rules of the outputs; throws FileError for
// a name the rules refuse.
Kind inspect(int folder, std::size_t name_max, const std::string& name, const std::string& path,
             struct stat& st) {
  const auto error = [&path](const std::string& reason) { return FileError(path, reason); };
  if (name.size() > name_max) {
    throw error("its name is longer than the " + std::to_string(name_max) +
                " bytes a file name may have");
  }
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Kind::New;
    throw error(cause(errno));
  }
  if (S_ISLNK(st.st_mode)) throw error("it is a symbolic link");
  if (S_ISDIR(st.st_mode)) throw error("it is a directory");
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return Kind::InPlace;
  if (!S_ISREG(st.st_mode)) throw error("it is not a regular file, a character device or a FIFO");
  if (st.st_nlink > 1) {
    throw error("it has " + std::to_string(st.st_nlink) +
                " hard links, which a new file in its place would not keep");
  }
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) throw error(cause(errno));
  return Kind::Regular;
}

// A path whose last part names no file (empty, "." or "..") names a folder.
void refuse_folder(const PathParts& parts, const std::string& path) {
  if (parts.name.empty() || parts.name == "." || parts.name == "..") {
    throw FileError(path, "it is a directory");
  }
}

int open_folder(const PathParts& parts, const std::string& path) {
  refuse_folder(parts, path);
  const int folder = ::open(parts.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) throw FileError(path, cause(errno));
  return folder;
}

}  // namespace

void OutputFile::check(const std::string& path) {
  const PathParts parts = split_path(path);
  int folder = open_folder(parts, path);
  try {
    struct stat st {};
    inspect(folder, name_max(folder), parts.name, path, st);
  } catch (...) {
    close_fd(folder);
    throw;
  }
  close_fd(folder);
}

OutputFile::OutputFile(std::string path) : OutputFile(std::move(path), nullptr) {}

OutputFile::OutputFile(std::string path, const OutputFile& beside)
    : OutputFile(std::move(path), &beside) {}

OutputFile::OutputFile(std::string path, const OutputFile* beside) : path_(std::move(path)) {
  const PathParts parts = split_path(path_);
  name_ = parts.name;
  if (beside != nullptr && beside->folder_ >= 0) {
    refuse_folder(parts, path_);
    folder_ = beside->folder_;
    own_folder_ = false;
    name_max_ = beside->name_max_;
  } else {
    folder_ = open_folder(parts, path_);
    name_max_ = name_max(folder_);
  }
  open();
}

void OutputFile::open() {
  const auto error = [this](const std::string& reason) { return FileError(path_, reason); };
  try {
    mode_t mode = 0;
    struct stat st {};
    switch (inspect(folder_, name_max_, name_, path_, st)) {
      case Kind::InPlace:
        // Written in place; a FIFO waits here for its reader.
        fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) throw error(cause(errno));
        in_place_ = true;
        return;
      case Kind::Regular: {
        // A lock on the file itself, where it can be opened (a lock needs no more than read).
        target_ = ::openat(folder_, name_.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (target_ >= 0 && ::flock(target_, LOCK_EX | LOCK_NB) != 0) {
          const int e = errno;
          throw error(e == EWOULDBLOCK ? "another run is writing it" : "cannot lock it: " + cause(e));
        }
        mode = st.st_mode & 07777;
        break;
      }
      case Kind::New:
        mode = new_file_mode();
        break;
    }

    // The temporary file, locked. A run killed outright leaves its temporary file, unlocked,
    // which the next run takes over. Between its open and its lock another run may have
    // renamed or removed the file: then the name holds another file, and it is opened again.
    temp_ = temporary_name(name_);
    const std::string temp_quoted = "its temporary file '" + temp_ + "'";
    struct stat mine {};
    for (int attempt = 0;; ++attempt) {
      // Made with the file's own permissions where the mask keeps them (a new file's
      // always), so that they need not be set again.
      fd_ = ::openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                     mode & 0777);
      if (fd_ < 0) throw error(cause(errno));
      if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close_fd(fd_);
        throw error(e == EWOULDBLOCK ? "another run is writing it"
                                     : "cannot lock " + temp_quoted + ": " + cause(e));
      }
      struct stat named {};
      if (::fstat(fd_, &mine) == 0 &&
          ::fstatat(folder_, temp_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
        break;
      }
      close_fd(fd_);
      if (attempt == 8) throw error("cannot lock " + temp_quoted + ": it keeps changing");
    }
    keep_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (keep_ < 0) throw error("cannot lock " + temp_quoted + ": " + cause(errno));
    static const uid_t user = ::geteuid();
    if (mine.st_uid != user) throw error(temp_quoted + " belongs to another user");
    // A temporary file left by a killed run is emptied; a new one is not truncated, since
    // on ext4 a truncation to zero makes the file's close write it out at once (so that a
    // file replaced by truncation is not lost), a cost every chart would pay.
    if ((mine.st_size > 0 && ::ftruncate(fd_, 0) != 0) ||
        ((mine.st_mode & 07777) != mode && ::fchmod(fd_, mode) != 0)) {
      throw error(temp_quoted + ": " + cause(errno));
    }
  } catch (...) {
    abort();
    throw;
  }
}

OutputFile::~OutputFile() { abort(); }

void OutputFile::fail(int error) {
  failure_ = "cannot write '" + path_ + "': " + cause(error);
  abort();
  throw OutputError(failure_);
}

void OutputFile::write(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size() && !done_) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(EIO);
    done += static_cast<std::size_t>(n);
  }
}

std::uint64_t OutputFile::append_copy(int from, std::uint64_t at, std::uint64_t size) noexcept {
  if (done_) return size;
  std::uint64_t done = 0;
  while (done < size) {
    auto offset = static_cast<off64_t>(at + done);
    const ssize_t n = ::copy_file_range(from, &offset, fd_, nullptr, static_cast<std::size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return done;
}

void OutputFile::commit() {
  if (done_) return;
  // An interrupted close has closed the descriptor all the same (Linux); the data went.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 && errno != EINTR) fail(errno);
  if (!in_place_ && ::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) fail(errno);
  done_ = true;
  release();
}

void OutputFile::abort() noexcept {
  if (done_) return;
  done_ = true;
  close_fd(fd_);
  // Only the holder of the lock removes the temporary file.
  if (keep_ >= 0) ::unlinkat(folder_, temp_.c_str(), 0);
  release();
}

void OutputFile::release() noexcept {
  close_fd(fd_);
  close_fd(keep_);
  close_fd(target_);
  if (own_folder_) close_fd(folder_);
  folder_ = -1;
}

}  // namespace endow::results
