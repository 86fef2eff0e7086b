// The files of a run checked together, before anything is read: no two outputs, and no
// output and input, may be the same file, whatever the names they are given by. Existing
// files are the same when their device and inode are (so a hard link, a symbolic link on
// the way or another spelling of the folder changes nothing); new files when their folders
// (device and inode) and names are. The standard input and output count when they are
// regular files. A file of --save or --csv, or the pairs file, may not be named like one
// of the page's charts (HtmlWriter::is_chart_file_name), nor be one under another name;
// an existing chart the page may replace must be a file it can replace, and the page's
// name must leave room for the longest name of its charts.
#pragma once

#include <string>
#include <vector>

namespace endow {

struct RunFile {
  std::string path;
  std::string option;  // "--save", "--csv", "--html", "--correlation-pairs"
  bool output = true;
};

// The usage error (without "endow: " and the hint), empty when the files are fine. `page`
// is the path of --html (empty: none).
std::string check_run_files(const std::vector<RunFile>& files, const std::string& page);

}  // namespace endow
