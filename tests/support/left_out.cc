// The tests that a run cannot have, taken out of GoogleTest's filter.
#include "support/left_out.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

namespace dakro_test {

namespace {

// True when `name` matches a pattern of GoogleTest's filter: * stands for
// any characters, ? for any one.
bool matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*')
    return matches(pattern + 1, name) || (*name != '\0' && matches(pattern, name + 1));
  return *name != '\0' && (*pattern == '?' || *pattern == *name) && matches(pattern + 1, name + 1);
}

// True when one of the patterns of `patterns`, separated by colons, matches
// `name`.
bool any_matches(const std::string& patterns, const std::string& name) {
  for (std::size_t start = 0;;) {
    std::size_t end = patterns.find(':', start);
    if (matches(patterns.substr(start, end - start).c_str(), name.c_str())) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// True when GoogleTest's filter (positive patterns, then a dash and the
// negative ones) selects the test `name`.
bool selected(const std::string& filter, const std::string& name) {
  std::size_t dash = filter.find('-');
  std::string positive = filter.substr(0, dash);
  return any_matches(positive.empty() ? "*" : positive, name) &&
         (dash == std::string::npos || !any_matches(filter.substr(dash + 1), name));
}

void check_names(const std::vector<Scoped>& scoped) {
  std::set<std::string> tests;
  const testing::UnitTest& suite = *testing::UnitTest::GetInstance();
  for (int i = 0; i < suite.total_test_suite_count(); ++i) {
    const testing::TestSuite& tests_of = *suite.GetTestSuite(i);
    for (int j = 0; j < tests_of.total_test_count(); ++j)
      tests.insert(std::string(tests_of.name()) + "." + tests_of.GetTestInfo(j)->name());
  }
  for (const Scoped& scope : scoped) {
    if (tests.count(scope.test) != 0) continue;
    std::fprintf(stderr, "%s: no such test of the suite\n", scope.test);
    std::abort();
  }
}

}  // namespace

void leave_out_tests_not_here(const std::vector<Scoped>& scoped) {
  check_names(scoped);
  std::string filter = GTEST_FLAG_GET(filter);
  std::string left_out;
  for (const Scoped& scope : scoped) {
    if (scope.here || !selected(filter, scope.test)) continue;
    left_out += (left_out.empty() ? "" : ":") + std::string(scope.test);
    if (!GTEST_FLAG_GET(list_tests))
      std::cout << "not on this system: " << scope.test << ": " << scope.reason << "\n";
  }
  if (left_out.empty()) return;
  GTEST_FLAG_SET(filter, filter + (filter.find('-') == std::string::npos ? "-" : ":") + left_out);
}

}  // namespace dakro_test
