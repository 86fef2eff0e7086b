#include "dialogue/run.h"

#include <cstdlib>
#include <istream>
#include <ostream>

namespace endow {

Settings settings_from_environment() {
  Settings s;
  if (const char* code = std::getenv("ENDOW_ACCESS_CODE")) {
    std::string c(code);
    c.resize(3, ' ');
    s.access_code = c.substr(0, 3);
  }
  return s;
}

int run(std::istream&, std::ostream&, const Settings&) { return 0; }

}  // namespace endow
