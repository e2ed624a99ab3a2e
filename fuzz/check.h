// What a fuzz target checks about a reader's result beyond "no crash": a broken promise stops
// the run with the reason, so the fuzzer keeps the input and the corpus test fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
