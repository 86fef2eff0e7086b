// Console entry point: the program itself lives in endow::run.
#include <iostream>

#include "dialogue/run.h"

int main() {
  std::ios::sync_with_stdio(false);
  return endow::run(std::cin, std::cout, endow::settings_from_environment());
}
