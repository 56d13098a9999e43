// The text-mode streams: what a reader sees of a file, and which bytes reach
// a file or standard output.
#include "textio/textio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <thread>

#include "support/files.h"
#include "textio/waits.h"
#include "unit/faults.h"
#include "unit/pipe_input.h"

namespace {

using dakro_test::ctrl_z;
using dakro_test::escaped;
using dakro_test::read_file;
using dakro_test::ScopedFaults;
using dakro_test::ScopedTempDir;
using dakro_test::write_file;

// Every byte that a stream delivers from where it stands to its end.
std::string drain(textio::Stream& in) {
  std::string bytes;
  do {
    std::span<const unsigned char> block = textio::buffered_input(in);
    bytes.append(block.begin(), block.end());
    textio::skip_input(in, block.size());
  } while (textio::refill(in) == textio::Refill::more);
  return bytes;
}

class TextioTest : public ::testing::Test {
 protected:
  // Every byte that a text-mode reader delivers from a file holding `bytes`,
  // checking that the end of input stays the end, and that a pipe holding
  // them, read a block at a time, delivers the same.
  std::string delivered(const std::string& bytes) {
    write_file(dir / "in", bytes);
    std::string out = drain_to_end(textio::open_stream((dir / "in").c_str(), "r"));
    EXPECT_EQ(escaped(drain_to_end(dakro_test::open_pipe_holding(bytes))), escaped(out))
        << "through a pipe";
    return out;
  }

  static std::string drain_to_end(textio::Stream* in) {
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return {};
    std::string out = drain(*in);
    EXPECT_EQ(textio::refill(*in), textio::Refill::end);
    EXPECT_EQ(textio::refill(*in), textio::Refill::end);
    (void)textio::close_stream(*in);
    return out;
  }

  ScopedTempDir dir;
};

TEST_F(TextioTest, ReadingDropsCarriageReturnsAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"CR LF line end", "42\r\n", "42\n"},
      {"CR inside a token", "4\r2", "42"},
      {"CR as the last byte", "42\r", "42"},
      {"Ctrl-Z ends the input", "42" + ctrl_z + "7", "42"},
      {"only CRs", "\r\r\r", ""},
      {"Ctrl-Z first", ctrl_z + "42", ""},
      {"empty file", "", ""},
      {"NUL and high bytes unchanged", std::string("a\0\x80\xff", 4),
       std::string("a\0\x80\xff", 4)},
      // A block of nothing but CRs must not pass for the end of the file.
      {"a whole block of CRs", std::string(512, '\r') + "x", "x"},
      {"CRs across a block boundary", std::string(511, 'a') + "\r\r" + "b",
       std::string(511, 'a') + "b"},
      {"Ctrl-Z in a later block", std::string(700, 'a') + ctrl_z + "tail", std::string(700, 'a')},
      // The end holds for the blocks after the one with the Ctrl-Z too.
      {"Ctrl-Z, then more blocks", "a" + ctrl_z + std::string(1500, 'b'), "a"},
      {"Ctrl-Z as a block's last byte", std::string(511, 'a') + ctrl_z + std::string(600, 'b'),
       std::string(511, 'a')},
      // The same edges where an ordinary file's read of 64 KiB ends.
      {"a whole large read of CRs", std::string(65536, '\r') + "x", "x"},
      {"CRs across a large read's edge", std::string(65535, 'a') + "\r\r" + "b",
       std::string(65535, 'a') + "b"},
      {"Ctrl-Z as a large read's last byte",
       std::string(65535, 'a') + ctrl_z + std::string(70000, 'b'), std::string(65535, 'a')},
      {"Ctrl-Z opens the second large read", std::string(65536, 'a') + ctrl_z + "b",
       std::string(65536, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escaped(delivered(c.file)), escaped(c.expected));
  }
}

TEST_F(TextioTest, ABlockIsTakenInPartsAndTheNextOneOnlyWhenAsked) {
  write_file(dir / "in", std::string(512, 'a') + "b\r\nc");
  textio::Stream* in = textio::open_stream((dir / "in").c_str(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(textio::buffered_input(*in).empty());
  ASSERT_EQ(textio::refill(*in), textio::Refill::more);
  EXPECT_EQ(textio::buffered_input(*in).size(), 512u);
  textio::skip_input(*in, 510);
  EXPECT_EQ(textio::buffered_input(*in).size(), 2u);
  textio::skip_input(*in, 2);
  ASSERT_EQ(textio::refill(*in), textio::Refill::more);
  EXPECT_EQ(drain(*in), "b\nc");
  (void)textio::close_stream(*in);
}

TEST_F(TextioTest, OpeningFailsWithoutAFileToUse) {
  write_file(dir / "read-only", "\r\n10");
  ASSERT_EQ(chmod((dir / "read-only").c_str(), 0444), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* mode;
  } cases[] = {
      {"missing file for reading", dir / "missing", "r"},
      {"directory for reading", dir / "folder", "r"},
      // Refused even for the superuser, who could write it anyway.
      {"read-only file for appending", dir / "read-only", "a"},
      {"directory for appending", dir / "folder", "a"},
      {"file in a missing directory", dir / "missing/punctaj.txt", "a"},
      {"a mode the checker never uses", dir / "read-only", "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textio::open_stream(c.path.c_str(), c.mode), nullptr);
  }
  EXPECT_EQ(read_file(dir / "read-only"), "\r\n10");
}

TEST_F(TextioTest, AppendingCreatesAnOrdinaryFileAndKeepsWhatAFileHolds) {
  write_file(dir / "old", "\r\n10" + ctrl_z);
  textio::Stream* created = textio::open_stream((dir / "new").c_str(), "a");
  textio::Stream* existing = textio::open_stream((dir / "old").c_str(), "a");
  ASSERT_NE(created, nullptr);
  ASSERT_NE(existing, nullptr);
  struct stat info {};
  ASSERT_EQ(stat((dir / "new").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);

  textio::write_text(*created, "\n10");
  textio::write_text(*existing, "\n0");
  EXPECT_TRUE(textio::finish_stream(*created));
  EXPECT_TRUE(textio::finish_stream(*existing));
  EXPECT_EQ(escaped(*read_file(dir / "new")), escaped("\r\n10"));
  // The Ctrl-Z stays where it was; the record goes after it.
  EXPECT_EQ(escaped(*read_file(dir / "old")), escaped("\r\n10" + ctrl_z + "\r\n0"));
}

TEST_F(TextioTest, BufferedOutputWaitsAndLandsAtTheFilesEndOfThatMoment) {
  textio::Stream* out = textio::open_stream((dir / "score").c_str(), "a");
  ASSERT_NE(out, nullptr);
  textio::write_text(*out, "\n0");
  EXPECT_EQ(read_file(dir / "score"), "");
  // Another run appends meanwhile: the buffered record must not overwrite it.
  write_file(dir / "score", "\r\n10");
  EXPECT_TRUE(textio::flush_stream(*out));
  EXPECT_EQ(escaped(*read_file(dir / "score")), escaped("\r\n10\r\n0"));
  (void)textio::finish_stream(*out);
}

TEST_F(TextioTest, AFullBufferIsWrittenOutWithEveryLineFeedTranslated) {
  textio::Stream* out = textio::open_stream((dir / "out").c_str(), "a");
  ASSERT_NE(out, nullptr);
  textio::write_text(*out, std::string(600, '\n'));
  EXPECT_EQ(read_file(dir / "out")->size(), 2 * textio::buffer_size);
  textio::write_text(*out, "\a\t");
  (void)textio::finish_stream(*out);
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += "\r\n";
  EXPECT_EQ(escaped(*read_file(dir / "out")), escaped(expected + "\a\t"));
}

TEST_F(TextioTest, ABufferGoesOutInWholeBlocksWithNoLineEndSplit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t written_at_once;  // what reached the file before the flush
  } cases[] = {
      // The buffer holds translated bytes: a full one goes out, the rest waits.
      {"a block and a byte", std::string(textio::buffer_size + 1, 'a'), textio::buffer_size},
      // No room for the CR LF pair after 511 bytes: those go out alone.
      {"a line end one byte short of a block", std::string(textio::buffer_size - 1, 'a') + "\n",
       textio::buffer_size - 1},
      {"a line end that fills the block", std::string(textio::buffer_size - 2, 'a') + "\nb",
       textio::buffer_size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)unlink((dir / "out").c_str());
    textio::Stream* out = textio::open_stream((dir / "out").c_str(), "a");
    ASSERT_NE(out, nullptr);
    textio::write_text(*out, c.text);
    EXPECT_EQ(read_file(dir / "out")->size(), c.written_at_once);
    EXPECT_TRUE(textio::finish_stream(*out));
    std::string expected;
    for (char byte : c.text) expected += byte == '\n' ? "\r\n" : std::string(1, byte);
    EXPECT_EQ(escaped(*read_file(dir / "out")), escaped(expected));
  }
}

TEST_F(TextioTest, StreamsBeyondARunsThreeFilesFailAsTheMachinesLimit) {
  // Four files: no stream reads a file that another one has open.
  auto name = [&](int i) { return dir / ("in" + std::to_string(i)); };
  for (int i = 0; i < 4; ++i) write_file(name(i), "42");
  textio::Stream* open[3];
  for (int i = 0; i < 3; ++i) {
    open[i] = textio::open_stream(name(i).c_str(), "r");
    ASSERT_NE(open[i], nullptr);
  }
  textio::OpenFailure why = textio::OpenFailure::file;
  EXPECT_EQ(textio::open_stream(name(3).c_str(), "r", &why), nullptr);
  EXPECT_EQ(why, textio::OpenFailure::machine);
  // A closed stream's slot serves the next open.
  (void)textio::close_stream(*open[1]);
  open[1] = textio::open_stream(name(3).c_str(), "r");
  ASSERT_NE(open[1], nullptr);
  for (textio::Stream* stream : open) (void)textio::close_stream(*stream);
}

// The streams over system calls that are interrupted, stop short or fail.
class FaultTest : public TextioTest {
 protected:
  ScopedFaults faults;
};

TEST_F(FaultTest, AFailedWriteOutIsReportedAndNotRetried) {
  textio::Stream* out = textio::open_stream((dir / "score").c_str(), "a");
  ASSERT_NE(out, nullptr);
  faults.writes = {.working = 0, .error = ENOSPC};
  textio::write_text(*out, "\n10");
  EXPECT_FALSE(textio::flush_stream(*out));
  // Nothing is left over to be written later in pieces: the stream stays
  // failed, but the next write-out has no old bytes to send.
  EXPECT_FALSE(textio::finish_stream(*out));
  EXPECT_EQ(faults.writes.calls, 1);
}

TEST_F(FaultTest, ARecordGoesOutWholeOrNotAtAll) {
  struct Case {
    const char* name;
    dakro_test::CallPlan writes;
    bool written;
    std::string file;
    int calls;
    // The score file before the run.
    std::string before = "\r\n0";
  } cases[] = {
      // Three interrupted calls, then one byte at a time.
      {"interrupted and short writes are finished",
       {.interrupted = 3, .most = 1},
       true,
       "\r\n0\r\n10",
       3 + 4},
      // CR LF goes, then the file may not grow: CR LF 1 would read as a score of 1.
      {"the part that went is taken back", {.most = 2, .working = 1}, false, "\r\n0", 2},
      // The part that went is all the file holds.
      {"a part that is the whole file is taken back", {.most = 2, .working = 1}, false, "", 2, ""},
      {"a write that fails at once leaves the file alone", {.failing = 1}, false, "\r\n0", 1},
      // A system that takes nothing and reports no error must not be asked for ever.
      {"a write that moves nothing ends the write-out", {.most = 0}, false, "\r\n0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "score", c.before);
    textio::Stream* out = textio::open_stream((dir / "score").c_str(), "a");
    ASSERT_NE(out, nullptr);
    faults.writes = c.writes;
    textio::write_text(*out, "\n10");
    EXPECT_EQ(textio::finish_stream(*out), c.written);
    EXPECT_EQ(escaped(*read_file(dir / "score")), escaped(c.file));
    EXPECT_EQ(faults.writes.calls, c.calls);
  }
}

TEST_F(FaultTest, InterruptedReadsAreMadeAgain) {
  write_file(dir / "in", "4\r2 x");
  textio::Stream* in = textio::open_stream((dir / "in").c_str(), "r");
  ASSERT_NE(in, nullptr);
  faults.reads.interrupted = 2;
  faults.reads.most = 2;
  EXPECT_EQ(drain(*in), "42 x");
  // Two interrupted calls and three of two bytes or fewer; the file's size
  // says that a fourth could only find the end.
  EXPECT_EQ(faults.reads.calls, 2 + 3);
  (void)textio::close_stream(*in);
}

TEST_F(FaultTest, AFileIsReadNoFurtherThanItsSizeWhenTheSizeIsKnown) {
  // A pipe holding "42" that nothing writes to any more, opened by name.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "42", 2), 2);
  (void)close(ends[1]);
  struct Case {
    const char* name;
    std::string path, bytes;
    int reads;
  } cases[] = {
      {"a file of two bytes", dir / "two", "42", 1},
      {"exactly one block", dir / "block", std::string(512, 'a'), 1},
      {"one block and a byte", dir / "more", std::string(513, 'a'), 2},
      // Each read of an ordinary file asks for as many bytes as came before,
      // 512, 512, 1 KiB and so on up to 64 KiB, and no more than it has left.
      {"the reads grow to 64 KiB", dir / "large", std::string(65536, 'a'), 8},
      {"and stay there", dir / "larger", std::string(3 * 65536, 'a'), 10},
      {"the last read asks for what is left", dir / "largest", std::string(65536 + 513, 'a'), 9},
      // The size says nothing here: only a read can find the end.
      {"an empty file", dir / "empty", "", 1},
      {"a pipe", "/proc/self/fd/" + std::to_string(ends[0]), "42", 2},
      // A file that the system says holds 0 bytes, and holds more, is a row
      // of SystemAnswersTest.AFileWhoseSizeIsNotToldIsReadToItsEnd: a file
      // of /proc is no answer file.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path.rfind(dir.path(), 0) == 0) write_file(c.path, c.bytes);
    textio::Stream* in = textio::open_stream(c.path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    faults.reads.calls = 0;
    std::string seen = drain(*in);
    EXPECT_EQ(textio::refill(*in), textio::Refill::end);
    if (c.reads < 0) {
      EXPECT_FALSE(seen.empty());
    } else {
      EXPECT_EQ(escaped(seen), escaped(c.bytes));
      EXPECT_EQ(faults.reads.calls, c.reads);
    }
    (void)textio::close_stream(*in);
  }
  (void)close(ends[0]);
}

TEST_F(TextioTest, APipeIsWaitedForWhileItsWriterIsSlow) {
  // The reader finds nothing at first, and each part comes a moment later:
  // a read that would wait is no end of the input.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  textio::Stream* in =
      textio::open_stream(("/proc/self/fd/" + std::to_string(ends[0])).c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::thread writer([&] {
    for (const char* part : {"4", "2 x"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      auto size = static_cast<ssize_t>(std::strlen(part));
      EXPECT_EQ(write(ends[1], part, std::strlen(part)), size);
    }
    (void)close(ends[1]);
  });
  EXPECT_EQ(drain(*in), "42 x");
  writer.join();
  (void)textio::close_stream(*in);
  (void)close(ends[0]);
}

TEST_F(FaultTest, AFailedReadEndsTheInputAndSaysSo) {
  write_file(dir / "in", std::string(600, 'a'));
  textio::Stream* in = textio::open_stream((dir / "in").c_str(), "r");
  ASSERT_NE(in, nullptr);
  faults.reads.failing = 1;
  EXPECT_EQ(textio::refill(*in), textio::Refill::failed);
  EXPECT_TRUE(textio::buffered_input(*in).empty());
  // Ended for good: the file is not asked again.
  EXPECT_EQ(textio::refill(*in), textio::Refill::end);
  EXPECT_EQ(faults.reads.calls, 1);
  (void)textio::close_stream(*in);
}

// A system that never stops answering "again" (a signal before every call,
// EAGAIN on a file's read) ends the file's input as a failure after a bounded
// number of calls, as any failed read does; an open so answered fails too.
TEST_F(FaultTest, ACallAnsweredAgainForEverIsGivenUp) {
  constexpr int for_ever = 1 << 30;
  struct Case {
    const char* name;
    dakro_test::CallPlan plan;
  } cases[] = {
      {"every read interrupted", {.interrupted = for_ever}},
      {"every read of a file finds nothing yet", {.failing = for_ever, .error = EAGAIN}},
  };
  write_file(dir / "in", "42");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textio::Stream* in = textio::open_stream((dir / "in").c_str(), "r");
    ASSERT_NE(in, nullptr);
    faults.reads = c.plan;
    EXPECT_EQ(textio::refill(*in), textio::Refill::failed);
    EXPECT_EQ(faults.reads.calls, textio::waits::again_at_once_bound);
    faults.reads = {};
    (void)textio::close_stream(*in);
  }
  faults.opens = {.interrupted = for_ever};
  textio::OpenFailure why = textio::OpenFailure::machine;
  EXPECT_EQ(textio::open_stream((dir / "in").c_str(), "r", &why), nullptr);
  EXPECT_EQ(why, textio::OpenFailure::file);
  EXPECT_EQ(faults.opens.calls, textio::waits::again_at_once_bound);
}

TEST_F(FaultTest, AScoreFileCreatedMeanwhileByAnotherRunIsOpenedAsItIs) {
  std::string score = dir / "score";
  // The other run creates the file between this run's attempt to open it and
  // its attempt to create it.
  faults.before_create = [&] { write_file(score, "\r\n10"); };
  textio::Stream* out = textio::open_stream(score.c_str(), "a");
  ASSERT_NE(out, nullptr);
  textio::write_text(*out, "\n0");
  EXPECT_TRUE(textio::finish_stream(*out));
  EXPECT_EQ(escaped(*read_file(score)), escaped("\r\n10\r\n0"));
  EXPECT_EQ(faults.appending_opens, 2);
  EXPECT_EQ(faults.creates, 1);
}

TEST_F(FaultTest, ANameThatNeitherOpensNorCanBeCreatedIsRefused) {
  // A link to nowhere: opening finds no file, creating finds the name taken.
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "score").c_str()), 0);
  EXPECT_EQ(textio::open_stream((dir / "score").c_str(), "a"), nullptr);
  EXPECT_EQ(faults.appending_opens, 2);
  EXPECT_EQ(faults.creates, 1);
}

// A run that ends without its record in the score file leaves no score file
// of its own making; what was there before, and another run's record, stay.
TEST_F(FaultTest, AScoreFileThisRunMadeGoesOnlyWhenItEndsWithNothingInIt) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the score file before the run
    // Another run's record reaches the file while this run is under way.
    bool another_record;
    // The run gives the stream up rather than failing to write its record.
    bool abandoned;
    std::optional<std::string> after;
  } cases[] = {
      {"made, and its record not written", std::nullopt, false, false, std::nullopt},
      {"made, and given up", std::nullopt, false, true, std::nullopt},
      {"made, another run's record in it", std::nullopt, true, false, "\r\n10"},
      {"made and given up, another run's record in it", std::nullopt, true, true, "\r\n10"},
      {"empty before the run", "", false, false, ""},
      {"empty before the run, and given up", "", false, true, ""},
  };
  std::string score = dir / "score";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)unlink(score.c_str());
    if (c.before) write_file(score, *c.before);
    textio::Stream* out = textio::open_stream(score.c_str(), "a");
    ASSERT_NE(out, nullptr);
    if (c.another_record) write_file(score, "\r\n10");
    if (c.abandoned) {
      textio::abandon_stream(*out);
    } else {
      faults.writes = {.failing = 1, .error = ENOSPC};
      textio::write_text(*out, "\n0");
      EXPECT_FALSE(textio::finish_stream(*out));
      faults.writes = {};
    }
    EXPECT_EQ(read_file(score), c.after);
  }
}

TEST_F(FaultTest, AnOpenSaysWhetherTheFileOrTheMachineFailed) {
  struct Case {
    const char* name;
    dakro_test::CallPlan ScopedFaults::*calls;
    int error;
    textio::OpenFailure why;
    // An answer file opened earlier in the run, through the same call.
    bool after_an_answer = false;
    // How many calls in a row fail.
    int failing = 1;
  } cases[] = {
      {"no descriptor left", &ScopedFaults::opens, EMFILE, textio::OpenFailure::machine},
      {"none left in the whole system", &ScopedFaults::opens, ENFILE, textio::OpenFailure::machine},
      {"no memory", &ScopedFaults::opens, ENOMEM, textio::OpenFailure::machine},
      // A policy such as a seccomp filter refusing the call, or a file that
      // only some may open: the machine's while no answer has opened.
      {"a call refused", &ScopedFaults::opens, EPERM, textio::OpenFailure::machine},
      {"a call the system lacks", &ScopedFaults::opens, ENOSYS, textio::OpenFailure::machine},
      // The same call went through for an answer just before: the file's.
      {"a call refused after an answer opened", &ScopedFaults::opens, EPERM,
       textio::OpenFailure::file, true},
      // Both the status call and the one asked where it is refused.
      {"a status refused after an answer opened", &ScopedFaults::statuses, EPERM,
       textio::OpenFailure::file, true, 2},
      {"no descriptor left after an answer opened", &ScopedFaults::opens, EMFILE,
       textio::OpenFailure::machine, true},
      // The file's own permissions, or the file itself.
      {"no access", &ScopedFaults::opens, EACCES, textio::OpenFailure::file},
      {"a loop of links", &ScopedFaults::opens, ELOOP, textio::OpenFailure::file},
      {"a status that cannot be told", &ScopedFaults::statuses, EIO, textio::OpenFailure::file},
      {"no memory to tell it", &ScopedFaults::statuses, ENOMEM, textio::OpenFailure::machine},
  };
  write_file(dir / "in", "42");
  write_file(dir / "answer", "42");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case in a child: whether an answer opened is the run's.
    auto run = [&] {
      textio::Stream* answer =
          c.after_an_answer ? textio::open_stream((dir / "answer").c_str(), "r") : nullptr;
      faults.*c.calls = {.failing = c.failing, .error = c.error};
      textio::OpenFailure why = c.why == textio::OpenFailure::machine
                                    ? textio::OpenFailure::file
                                    : textio::OpenFailure::machine;
      bool refused = textio::open_stream((dir / "in").c_str(), "r", &why) == nullptr;
      _exit(refused && why == c.why && (answer != nullptr) == c.after_an_answer ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  }
}

// In a child with standard output closed, so that the next open gets its
// number: exits 0 when the file opened then is moved off standard output,
// which then holds a placeholder, or, when `faults` refuse the move, is not
// used, for the machine's reason.
[[noreturn]] void open_in_standard_outputs_place(const std::string& name, ScopedFaults& faults,
                                                 bool refuse_move) {
  (void)close(STDOUT_FILENO);
  textio::prepare_standard_streams();
  if (refuse_move) faults.duplicates = {.failing = 1, .error = EPERM};
  textio::OpenFailure why = textio::OpenFailure::file;
  textio::Stream* in = textio::open_stream(name.c_str(), "r", &why);
  char target[64] = {};
  bool placeholder = readlink("/proc/self/fd/1", target, sizeof target - 1) > 0 &&
                     std::string(target) == "/dev/null";
  bool as_expected = refuse_move ? in == nullptr && why == textio::OpenFailure::machine
                                 : in != nullptr && placeholder;
  _exit(as_expected ? 0 : 1);
}

TEST_F(FaultTest, AFileThatTookStandardOutputsPlaceIsMovedOffOrNotUsed) {
  write_file(dir / "in", "42");
  EXPECT_EXIT(open_in_standard_outputs_place(dir / "in", faults, false),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(open_in_standard_outputs_place(dir / "in", faults, true),
              ::testing::ExitedWithCode(0), "");
}

// Standard output on `fd`, written and then examined in a child process:
// exits 0 when the bytes written before the flush reached `fd` at once
// (`unbuffered`) or only after the flush.
[[noreturn]] void check_standard_output(int write_fd, int read_fd, bool unbuffered) {
  (void)dup2(write_fd, STDOUT_FILENO);
  textio::prepare_standard_streams();
  textio::write_text(textio::standard_output(), "a\n");
  (void)fcntl(read_fd, F_SETFL, O_NONBLOCK);
  // A pipe holds what was written at once; a terminal may pass it on a moment later.
  pollfd ready{read_fd, POLLIN, 0};
  (void)poll(&ready, 1, unbuffered ? 5000 : 0);
  char seen[16];
  ssize_t early = read(read_fd, seen, sizeof seen);
  textio::flush_standard_streams();
  ssize_t late = read(read_fd, seen, sizeof seen);
  std::string bytes(seen, static_cast<std::size_t>(unbuffered ? early : late));
  bool as_expected = (unbuffered ? late < 0 : early < 0) && bytes == "a\r\n";
  _exit(as_expected ? 0 : 1);
}

TEST(StandardOutputTest, IsBufferedOnAPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EXIT(check_standard_output(ends[1], ends[0], false), ::testing::ExitedWithCode(0), "");
}

TEST(StandardOutputTest, IsUnbufferedOnATerminal) {
  int controller, terminal;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(terminal, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
  EXPECT_EXIT(check_standard_output(terminal, controller, true), ::testing::ExitedWithCode(0), "");
}

TEST_F(TextioTest, ExitStepWritesOutTheFilesAndEndsWithTheLowByte) {
  std::string score = dir / "score";
  EXPECT_EXIT(
      {
        textio::Stream* out = textio::open_stream(score.c_str(), "a");
        if (out != nullptr) textio::write_text(*out, "\n10");
        textio::exit_step(-5);
      },
      ::testing::ExitedWithCode(251), "");
  EXPECT_EQ(escaped(*read_file(score)), escaped("\r\n10"));
}

}  // namespace
