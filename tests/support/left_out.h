// The tests that only some runs of a suite can have, left out of the other
// runs: there such a test is neither listed (so CTest never registers it)
// nor run.
#pragma once

#include <vector>

namespace dakro_test {

/// A test of the suite ("Suite.Name") that only some runs can have.
struct Scoped {
  const char* test;
  /// True when this run has it.
  bool here;
  /// Why the runs without it cannot have it.
  const char* reason;
};

/// Takes the tests of `scoped` that this run does not have out of
/// GoogleTest's filter, those that it selects; a run (not a list) says which,
/// and why. Ends the process when a name of `scoped` is no test of the
/// suite: a test that was renamed would otherwise run everywhere again. Made
/// between InitGoogleTest and RUN_ALL_TESTS.
void leave_out_tests_not_here(const std::vector<Scoped>& scoped);

}  // namespace dakro_test
