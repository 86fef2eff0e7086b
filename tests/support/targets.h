// Every target the vector dispatcher can pick on this processor, each forced in turn.
#pragma once

#include <hwy/targets.h>

#include <cstdint>
#include <vector>

namespace endow::testing {

// Calls f(name) once for each target the dispatcher can pick here, from the best down to
// the baseline, with that target forced; the dispatcher's own choice comes back afterwards,
// also when f leaves by a failed assertion.
template <class F>
void on_every_target(F f) {
  struct Restore {
    ~Restore() { hwy::SetSupportedTargetsForTest(0); }
  } restore;
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  for (const std::int64_t t : targets) {
    hwy::SetSupportedTargetsForTest(t);
    f(hwy::TargetName(t));
  }
}

}  // namespace endow::testing
