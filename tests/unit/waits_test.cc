// Which answers of the system a call of the streams makes again, and how
// long it waits for one that another program keeps busy.
#include "textio/waits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using sys::Result;

// A call that gives `answers` in turn, the last one for ever after, and
// notes when it was made.
struct ScriptedCall {
  std::vector<Result> answers;
  std::vector<std::uint64_t> made_at;

  Result operator()() {
    made_at.push_back(sys::milliseconds());
    std::size_t next = made_at.size() - 1;
    return answers[next < answers.size() ? next : answers.size() - 1];
  }
};

TEST(WaitsTest, InterruptedAndBusyCallsAreMadeAgainAndOthersStand) {
  const Result interrupted = Result::interrupted, busy = Result::busy, done = Result::done;
  struct Case {
    const char* name;
    std::vector<Result> answers;
    Result result;
    std::size_t calls;
  } cases[] = {
      {"done at once", {done}, done, 1},
      {"interrupted, then done", {interrupted, interrupted, interrupted, done}, done, 4},
      {"busy for a while, then done", {busy, busy, interrupted, busy, done}, done, 5},
      // Every other answer is the caller's to judge, at once.
      {"a file that is missing", {Result::missing}, Result::missing, 1},
      {"nothing to read yet", {Result::would_wait}, Result::would_wait, 1},
      {"busy, then refused", {busy, Result::failed}, Result::failed, 2},
      // A signal before every call: given up, and the interruption stands.
      {"interrupted for ever",
       {interrupted},
       interrupted,
       static_cast<std::size_t>(textio::waits::again_at_once_bound)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCall call{c.answers, {}};
    EXPECT_EQ(textio::waits::patiently(textio::waits::turn_pause_ms, [&] { return call(); }),
              c.result);
    EXPECT_EQ(call.made_at.size(), c.calls);
  }
}

TEST(BoundTest, ACallThatStaysBusyIsGivenUpOnceItsBoundHasPassed) {
  ScriptedCall call{{Result::busy}, {}};
  EXPECT_EQ(textio::waits::patiently(textio::waits::open_pause_ms, [&] { return call(); }),
            Result::busy);
  ASSERT_GE(call.made_at.size(), 2u);
  // Made again after pauses until the bound had passed since the first
  // busy answer, and then no more.
  EXPECT_GE(call.made_at.back() - call.made_at.front(), textio::waits::busy_bound_ms);
  EXPECT_LT(call.made_at[call.made_at.size() - 2] - call.made_at.front(),
            textio::waits::busy_bound_ms);
}

}  // namespace
