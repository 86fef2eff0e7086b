#include "dialogue/run_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "results/html.h"
#include "results/output_file.h"

namespace endow {

namespace {

struct Identity {
  std::string what;  // as a message names it
  bool output = true;
  bool chart = false;
  bool exists = false;
  dev_t dev = 0;  // an existing file's
  ino_t ino = 0;
  dev_t folder_dev = 0;  // a new file's folder, and its name there
  ino_t folder_ino = 0;
  std::string name;
};

// Only regular files and FIFOs can lose what another writer or reader of them does; a
// device (a terminal, /dev/null) may well be named twice.
bool comparable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode); }

bool same(const Identity& a, const Identity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.dev == b.dev && a.ino == b.ino;
  return a.folder_dev == b.folder_dev && a.folder_ino == b.folder_ino && a.name == b.name;
}

}  // namespace

std::string check_run_files(const std::vector<RunFile>& files, const std::string& page) {
  std::vector<Identity> known;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    known.push_back({"the standard input", false, false, true, st.st_dev, st.st_ino, 0, 0, {}});
  }
  if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    known.push_back({"the standard output", true, false, true, st.st_dev, st.st_ino, 0, 0, {}});
  }

  // The page's folder, and the charts already in it.
  const results::PathParts page_parts = results::split_path(page);
  struct stat page_folder {};
  const bool charts = !page.empty() && ::stat(page_parts.folder.c_str(), &page_folder) == 0;
  if (charts) {
    const long limit = ::pathconf(page_parts.folder.c_str(), _PC_NAME_MAX);
    const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    const std::string longest =
        results::split_path(results::HtmlWriter::longest_chart_file_name(page)).name;
    if (longest.size() > name_max) {
      return "the name of the page '" + page + "' of --html leaves no room for the names of its " +
             "charts: '" + longest + "' would be longer than the " + std::to_string(name_max) +
             " bytes a file name may have";
    }
  }

  for (const RunFile& f : files) {
    Identity id;
    id.what = "the file '" + f.path + "' of " + f.option;
    id.output = f.output;
    const int found = f.output ? ::lstat(f.path.c_str(), &st) : ::stat(f.path.c_str(), &st);
    const results::PathParts parts = results::split_path(f.path);
    struct stat folder {};
    const bool in_folder = ::stat(parts.folder.c_str(), &folder) == 0;
    if (charts && f.option != "--html" && in_folder && folder.st_dev == page_folder.st_dev &&
        folder.st_ino == page_folder.st_ino &&
        results::HtmlWriter::is_chart_file_name(page, parts.name)) {
      return id.what + " is named like a chart of the page '" + page + "' of --html";
    }
    if (found == 0) {
      if (!comparable(st)) continue;
      id.exists = true;
      id.dev = st.st_dev;
      id.ino = st.st_ino;
    } else {
      if (errno != ENOENT || !in_folder) continue;  // the file's creation will tell
      id.folder_dev = folder.st_dev;
      id.folder_ino = folder.st_ino;
      id.name = parts.name;
    }
    known.push_back(std::move(id));
  }

  // A pair of the files above that are the same file: the later one, with the first of
  // those before it.
  const auto conflict = [&known](const Identity& b, std::size_t before) -> std::string {
    for (std::size_t i = 0; i < before; ++i) {
      const Identity& a = known[i];
      if (!(a.output || b.output) || !same(a, b)) continue;
      return b.chart ? a.what + " is " + b.what : b.what + " is " + a.what;
    }
    return {};
  };

  // The charts already beside the page, each checked as it is read: one that cannot be
  // replaced is the error; else the first of them that is one of the files above is, if
  // none of those is another. The charts are not kept: two of them are never the same
  // file, since one with other hard links cannot be replaced.
  std::string chart_conflict;
  if (charts) {
    DIR* dir = ::opendir(page_parts.folder.c_str());
    const std::string folder = page.substr(0, page.rfind('/') + 1);
    std::string error;
    for (const dirent* e = dir != nullptr ? ::readdir(dir) : nullptr; e != nullptr && error.empty();
         e = ::readdir(dir)) {
      if (!results::HtmlWriter::is_chart_file_name(page, e->d_name)) continue;
      const std::string path = folder + e->d_name;
      try {
        results::OutputFile::check(path);
      } catch (const results::FileError& x) {
        error = "cannot replace the chart '" + path + "' of --html: " + x.reason();
        break;
      }
      if (!chart_conflict.empty() || ::lstat(path.c_str(), &st) != 0 || !comparable(st)) continue;
      const Identity chart{"the chart '" + path + "' of --html", true, true, true, st.st_dev,
                           st.st_ino, 0, 0, {}};
      chart_conflict = conflict(chart, known.size());
    }
    if (dir != nullptr) ::closedir(dir);
    if (!error.empty()) return error;
  }

  for (std::size_t j = 1; j < known.size(); ++j) {
    std::string found = conflict(known[j], j);
    if (!found.empty()) return found;
  }
  return chart_conflict;
}

}  // namespace endow
