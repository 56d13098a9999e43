// The streams over every answer that a system layer gives (busy, would_wait,
// refused, no size told, read-only, append-only, one file under two names),
// each made by the in-memory layer, so that what only Windows or DOS answer
// is judged here too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/textio.h"
#include "textio/waits.h"
#include "unit/memory_system.h"

namespace {

using memory_system::File;
using sys::Kind;
using sys::Result;

class SystemAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override { memory_system::reset(); }
  void TearDown() override { start_again(); }

  // Releases every stream that the test opened and forgets every file.
  void start_again() {
    for (textio::Stream* stream : opened)
      if (stream != nullptr) (void)textio::close_stream(*stream);
    opened.clear();
    memory_system::reset();
  }

  textio::Stream* open(const std::string& name, const char* mode,
                       textio::OpenFailure* why = nullptr) {
    opened.push_back(textio::open_stream(name.c_str(), mode, why));
    return opened.back();
  }

  textio::Stream* open_standard_input() {
    opened.push_back(textio::open_standard_input());
    return opened.back();
  }

  std::vector<textio::Stream*> opened;
};

// Every byte of the stream up to its end or failure, and how it ended.
std::string drain(textio::Stream& in, textio::Refill& last) {
  std::string seen;
  for (;;) {
    auto bytes = textio::buffered_input(in);
    seen.append(bytes.begin(), bytes.end());
    textio::skip_input(in, bytes.size());
    last = textio::refill(in);
    if (last != textio::Refill::more) return seen;
  }
}

TEST_F(SystemAnswersTest, AnOpenIsMadeAgainWhileTheFileIsBusyAndTheOthersStand) {
  const Result busy = Result::busy;
  struct Case {
    const char* name;
    const char* mode;
    std::vector<Result> answers;
    bool opens;
    textio::OpenFailure why;
  } cases[] = {
      // Windows: another program holds the file open and lets nobody read it,
      // or nobody write it, for a moment.
      {"an answer file held for a moment", "r", {busy, busy, busy}, true, {}},
      {"a score file held for a moment", "a", {busy, busy}, true, {}},
      // Held past five seconds: the file counts as one that cannot be opened.
      {"an answer file held for good", "r", std::vector<Result>(1000, busy), false,
       textio::OpenFailure::file},
      // An answer file has opened in this run by now (the first row), so a
      // refusal of the same call is the file's.
      {"a policy refuses the open", "r", {Result::refused}, false, textio::OpenFailure::file},
      {"no handle is left", "r", {Result::no_resources}, false, textio::OpenFailure::machine},
      {"no handle is left for the score file",
       "a",
       {Result::no_resources},
       false,
       textio::OpenFailure::machine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_again();
    memory_system::add("a.txt", {.bytes = "42", .opens_before = c.answers});
    std::uint64_t start = memory_system::now();
    textio::OpenFailure why = textio::OpenFailure::file;
    textio::Stream* stream = open("a.txt", c.mode, &why);
    EXPECT_EQ(stream != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_EQ(why, c.why);
    }
    if (c.answers.size() > 3) {
      EXPECT_GE(memory_system::now() - start, textio::waits::busy_bound_ms);
      EXPECT_LT(memory_system::now() - start, textio::waits::busy_bound_ms + 100);
    }
  }
}

TEST_F(SystemAnswersTest, WhatNoStreamReads) {
  struct Case {
    const char* name;
    File file;
    textio::OpenFailure why;
  } cases[] = {
      {"a directory", {.kind = Kind::directory}, textio::OpenFailure::file},
      {"a terminal or console", {.kind = Kind::terminal}, textio::OpenFailure::file},
      // Linux: a file of /proc of no size, such as the kernel's log.
      {"a file the system makes up as it is read",
       {.kind = Kind::generated, .bytes = "42"},
       textio::OpenFailure::file},
      // A FIFO or a link to a descriptor that the caller did not hand over.
      {"a pipe not handed over",
       {.kind = Kind::pipe, .bytes = "42", .handed = false},
       textio::OpenFailure::file},
      // Linux: no descriptor left to list those the process holds.
      {"a pipe that the system cannot tell was handed over",
       {.kind = Kind::pipe, .bytes = "42", .handed_answer = Result::no_resources},
       textio::OpenFailure::machine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_again();
    memory_system::add("a.out", c.file);
    textio::OpenFailure why = textio::OpenFailure::file;
    EXPECT_EQ(open("a.out", "r", &why), nullptr);
    EXPECT_EQ(why, c.why);
  }
  // A pipe handed over is read.
  start_again();
  memory_system::add("a.out", {.kind = Kind::pipe, .bytes = "42"});
  textio::Stream* in = open("a.out", "r");
  ASSERT_NE(in, nullptr);
  textio::Refill last;
  EXPECT_EQ(drain(*in, last), "42");
  EXPECT_EQ(last, textio::Refill::end);
}

TEST_F(SystemAnswersTest, OneFileUnderTwoNamesIsOneFile) {
  // DOS knows a file by its true name: A.OK and C:A.OK are one file.
  memory_system::add("A.OK", {.bytes = "42"});
  memory_system::add_name("C:A.OK", "A.OK");
  memory_system::add("B.OK", {.bytes = "42"});
  ASSERT_NE(open("A.OK", "r"), nullptr);
  EXPECT_EQ(open("C:A.OK", "r"), nullptr);
  EXPECT_NE(open("B.OK", "r"), nullptr);
}

TEST_F(SystemAnswersTest, AFileWhoseSizeIsNotToldIsReadToItsEnd) {
  // DOS tells no size without moving the file's position; a file of /proc
  // says it holds 0 bytes and holds more: only a read finds the end.
  const std::string bytes(600, 'a');
  memory_system::add("a.out", {.bytes = bytes, .size_untold = true});
  textio::Stream* in = open("a.out", "r");
  ASSERT_NE(in, nullptr);
  textio::Refill last;
  EXPECT_EQ(drain(*in, last), bytes);
  EXPECT_EQ(last, textio::Refill::end);
}

TEST_F(SystemAnswersTest, AScoreFileTakesTheRecordWholeOrNotAtAll) {
  struct Case {
    const char* name;
    File file;
    bool written;
    // What the file holds afterwards.
    std::string bytes;
  } cases[] = {
      {"an ordinary score file", {.bytes = "\r\n0"}, true, "\r\n0\r\n10"},
      // DOS, Windows: the read-only attribute.
      {"a read-only score file", {.bytes = "\r\n0", .writable = false}, false, "\r\n0"},
      // Windows: another run holds the turn at writing for a moment.
      {"a write whose turn is held for a moment",
       {.bytes = "\r\n0", .writes_before = {Result::busy, Result::busy, Result::interrupted}},
       true,
       "\r\n0\r\n10"},
      {"a write whose turn is held for good",
       {.bytes = "\r\n0", .writes_before = std::vector<Result>(10000, Result::busy)},
       false,
       "\r\n0"},
      // A full disk takes part of the record: the part is taken back.
      {"room for part of the record", {.bytes = "\r\n0", .room = 2}, false, "\r\n0"},
      // Nothing written to a file that takes only appends could be taken
      // back, so a record that would not fit is not written at all.
      {"an append-only file without room",
       {.bytes = "\r\n0", .takes_only_appends = true, .room = 2, .room_told = true},
       false,
       "\r\n0"},
      {"an append-only file with room",
       {.bytes = "\r\n0", .takes_only_appends = true, .room = 4, .room_told = true},
       true,
       "\r\n0\r\n10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_again();
    memory_system::add("punctaj.txt", c.file);
    textio::Stream* score = open("punctaj.txt", "a");
    if (!c.file.writable) {
      EXPECT_EQ(score, nullptr);
    } else {
      ASSERT_NE(score, nullptr);
      textio::write_text(*score, "\n10");
      EXPECT_EQ(textio::finish_stream(*score), c.written);
      opened.back() = nullptr;
    }
    EXPECT_EQ(memory_system::file("punctaj.txt").bytes, c.bytes);
  }
}

TEST_F(SystemAnswersTest, APipeIsReadWithinItsBoundAndNeverWaitedOnWithoutOne) {
  struct Case {
    const char* name;
    File file;
    bool standard_input;
    std::string seen;
    textio::Refill last;
    // Waits for input that a signal cuts short first.
    int interruptions = 0;
  } cases[] = {
      // A pipe that answers would_wait: waited for, the answer after 200 ms.
      {"the answer after a moment",
       {.kind = Kind::pipe, .arrivals = {{memory_system::now() + 200, "42\n"}}},
       false,
       "42\n",
       textio::Refill::end},
      {"a silent writer that stays",
       {.kind = Kind::pipe, .writer_stays = true},
       false,
       "",
       textio::Refill::failed},
      // Blanks do not move the bound: the whole read is bounded.
      {"a blank every 5 ms",
       {.kind = Kind::pipe, .writer_stays = true},
       false,
       "",
       textio::Refill::failed},
      // A pipe opened elsewhere (standard input), whose reads block: each
      // read waits for its byte first, within the bound.
      {"standard input, the answer after a moment",
       {.kind = Kind::pipe,
        .arrivals = {{memory_system::now() + 300, "42\n"}},
        .reads_block = true},
       true,
       "42\n",
       textio::Refill::end},
      {"standard input, a silent writer that stays",
       {.kind = Kind::pipe, .writer_stays = true, .reads_block = true},
       true,
       "",
       textio::Refill::failed},
      // Windows: an anonymous pipe on standard input can only be looked at,
      // again after a pause, until the bound.
      {"standard input that can only be looked at, the answer after a while",
       {.kind = Kind::pipe,
        .arrivals = {{memory_system::now() + 2000, "42\n"}},
        .reads_block = true,
        .only_looked_at = true},
       true,
       "42\n",
       textio::Refill::end},
      {"standard input that can only be looked at, silent",
       {.kind = Kind::pipe, .writer_stays = true, .reads_block = true, .only_looked_at = true},
       true,
       "",
       textio::Refill::failed},
      // A signal that cuts a wait short is no end of the wait.
      {"standard input, the answer after signals",
       {.kind = Kind::pipe,
        .arrivals = {{memory_system::now() + 300, "42\n"}},
        .reads_block = true},
       true,
       "42\n",
       textio::Refill::end,
       5},
      {"the answer after signals",
       {.kind = Kind::pipe, .arrivals = {{memory_system::now() + 300, "42\n"}}},
       false,
       "42\n",
       textio::Refill::end,
       5},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_again();
    std::uint64_t start = memory_system::now();
    if (std::string(c.name) == "a blank every 5 ms")
      for (std::uint64_t at = start + 5; at < start + 20000; at += 5)
        c.file.arrivals.push_back({at, " "});
    memory_system::add("a.out", c.file);
    memory_system::interrupt_waits(c.interruptions);
    textio::Stream* in = nullptr;
    if (c.standard_input) {
      memory_system::set_standard_input("a.out");
      in = open_standard_input();
    } else {
      in = open("a.out", "r");
    }
    ASSERT_NE(in, nullptr);
    textio::Refill last;
    std::string seen = drain(*in, last);
    if (c.seen.empty()) seen.erase(0, seen.find_first_not_of(' '));
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(memory_system::counts().blocking_reads, 0) << "a read waited without a bound";
    EXPECT_EQ(memory_system::counts().unbounded_waits, 0) << "a wait without a bound";
    // Each read of the pipe takes a millisecond.
    EXPECT_LE(memory_system::now() - start, std::uint64_t{textio::waits::input_bound_ms} + 2);
    if (c.last == textio::Refill::failed) {
      EXPECT_GE(memory_system::now() - start, std::uint64_t{textio::waits::input_bound_ms})
          << "given up before its bound";
    }
    if (c.file.only_looked_at) {
      // Looked at about every 10 ms, not at once again and again.
      EXPECT_LE(memory_system::counts().looks,
                static_cast<int>(memory_system::now() - start) / textio::waits::look_pause_ms + 1);
      EXPECT_GE(memory_system::counts().looks,
                static_cast<int>(memory_system::now() - start) / textio::waits::look_pause_ms - 1);
    }
  }
}

}  // namespace
