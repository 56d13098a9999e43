// The checker run from outside: console bytes, score file bytes and exit
// status for every way a run can end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_programs.h"
#include "e2e/backend.h"
#include "e2e/run_dakro.h"

namespace {

using namespace dakro_test;

TEST(DakroTest, Runs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    RunOutcome outcome;
  } cases[] = {
      {"no argument", {}, {}, {251, usage_console(), std::nullopt}},
      {"one argument", {"a.ok"}, {{"a.ok", "42"}}, {251, usage_console(), std::nullopt}},
      {"three arguments",
       {"a.ok", "a.out", "x"},
       {{"a.ok", "42"}, {"a.out", "42"}},
       {251, usage_console(), std::nullopt}},
      {"expected file missing",
       {"a.ok", "a.out"},
       {{"a.out", "42"}},
       {252, no_expected_text, std::nullopt}},
      {"tested file missing", {"a.ok", "a.out"}, {{"a.ok", "42"}}, {255, no_tested_text, "\r\n0"}},
      {"equal tokens",
       {"a.ok", "a.out"},
       {{"a.ok", "42\r\n"}, {"a.out", "   42"}},
       {0, equal_text, "\r\n10"}},
      {"different tokens",
       {"a.ok", "a.out"},
       {{"a.ok", "42"}, {"a.out", "42abc"}},
       {0, different_text, "\r\n0"}},
      {"content after the token is never read",
       {"a.ok", "a.out"},
       {{"a.ok", "42"}, {"a.out", "42 and then anything" + ctrl_z}},
       {0, equal_text, "\r\n10"}},
      {"a name with a blank is one argument",
       {"my answer.ok", "a.out"},
       {{"my answer.ok", "7"}, {"a.out", "7"}},
       {0, equal_text, "\r\n10"}},
      // A name means exactly the file it names, whatever the code page of
      // the system can show: not a file whose name merely looks like it.
      {"a name with letters that look like plainer ones",
       {"a.ok", "ţară.out"},
       {{"a.ok", "42"}, {"ţară.out", "43"}, {"tara.out", "42"}},
       {0, different_text, "\r\n0"}},
      {"an expected answer named with such letters",
       {"ţară.ok", "a.out"},
       {{"ţară.ok", "43"}, {"tara.ok", "42"}, {"a.out", "42"}},
       {0, different_text, "\r\n0"}},
      {"names outside any one code page",
       {"ș.out", "中文.out"},
       {{"ș.out", "42"}, {"中文.out", "42"}},
       {0, equal_text, "\r\n10"}},
      {"a wildcard is not expanded",
       {"*.ok", "a.out"},
       {{"a.ok", "42"}, {"a.out", "42"}},
       {252, no_expected_text, std::nullopt}},
      {"records go after what the score file holds",
       {"a.ok", "a.out"},
       {{"a.ok", "1"}, {"a.out", "2"}, {"punctaj.txt", "\r\n10" + ctrl_z}},
       {0, different_text, "\r\n10" + ctrl_z + "\r\n0"}},
      {"two files without a token are equal",
       {"a.ok", "a.out"},
       {{"a.ok", ""}, {"a.out", "\r\n " + ctrl_z + "42"}},
       {0, equal_text, "\r\n10"}},
      {"an empty expected answer is not any answer",
       {"a.ok", "a.out"},
       {{"a.ok", ""}, {"a.out", "42"}},
       {0, different_text, "\r\n0"}},
      {"long tokens are compared whole",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(300, '9')}, {"a.out", std::string(299, '9') + "8"}},
       {0, different_text, "\r\n0"}},
      // A file one byte past a whole block: its size must be taken exactly.
      {"the last byte of a file one past a block",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(513, 'x')}, {"a.out", std::string(512, 'x') + "\n"}},
       {0, different_text, "\r\n0"}},
      {"long equal tokens",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(1 << 20, 'z')}, {"a.out", std::string(1 << 20, 'z') + "\n"}},
       {0, equal_text, "\r\n10"}},
      // Ordinary files whose tokens go on are read many blocks at a time.
      {"long tokens that differ in the last byte",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(1 << 20, 'z')}, {"a.out", std::string((1 << 20) - 1, 'z') + "y"}},
       {0, different_text, "\r\n0"}},
      {"CRs and a Ctrl-Z where a read of 64 KiB ends",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(65537, 'z')},
        {"a.out", std::string(65535, 'z') + "\r\rzz" + ctrl_z + "z"}},
       {0, equal_text, "\r\n10"}},
      // The scans of the tokens take many bytes at a time: the byte that ends
      // both tokens stops them wherever it stands, also inside a step whose
      // other bytes are all the same, with the difference a step later.
      {"long tokens that end in a blank, then differ",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(100, 'x') + " " + std::string(40, 'z') + "a"},
        {"a.out", std::string(100, 'x') + " " + std::string(40, 'z') + "b"}},
       {0, equal_text, "\r\n10"}},
      {"long tokens that end in a NUL, then differ",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(100, 'x') + std::string(1, '\0') + std::string(40, 'z') + "a"},
        {"a.out", std::string(100, 'x') + std::string(1, '\0') + std::string(40, 'z') + "b"}},
       {0, equal_text, "\r\n10"}},
      {"long tokens that end in a tab, then differ",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(77, 'x') + "\t" + std::string(40, 'z') + "a"},
        {"a.out", std::string(77, 'x') + "\t" + std::string(40, 'z') + "b"}},
       {0, equal_text, "\r\n10"}},
      // The DOS program's reads grow to 14 KiB: they end at 16 KiB, 30 KiB,
      // 44 KiB and so on.
      {"CRs across the end of a read of 14 KiB, a Ctrl-Z opening the next",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(45054, 'z')},
        {"a.out", std::string(30719, 'z') + "\r\r" + std::string(14335, 'z') + ctrl_z + "z"}},
       {0, equal_text, "\r\n10"}},
      {"a Ctrl-Z as the last byte of the reads that grow",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(16383, 'z')}, {"a.out", std::string(16383, 'z') + ctrl_z + "zz"}},
       {0, equal_text, "\r\n10"}},
      {"tokens that differ in the first byte of a read of 14 KiB",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(30721, 'z')}, {"a.out", std::string(30720, 'z') + "y"}},
       {0, different_text, "\r\n0"}},
      {"a tested token that ends where a read of 14 KiB ends",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(45057, 'z')}, {"a.out", std::string(45056, 'z')}},
       {0, different_text, "\r\n0"}},
      {"equal tokens a byte past a read of 14 KiB",
       {"a.ok", "a.out"},
       {{"a.ok", std::string(45057, 'z')}, {"a.out", std::string(45057, 'z') + "\n"}},
       {0, equal_text, "\r\n10"}},
  };
  std::vector<Row<FreshRun>> rows;
  for (const Case& c : cases) rows.push_back({c.name, {c.args, c.files}, c.outcome});
  expect_rows(rows);
}

TEST(DakroTest, NamesLongerThanTheOldPathLimitAreFound) {
  ScopedTempDir dir;
  const std::string folder(200, 'd');
  // 305 characters, and more as a full path: past the 260 of old Windows.
  const std::string name = folder + "/" + std::string(100, 'e') + ".ok";
  ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  write_file(dir / name, "42");
  write_file(dir / "a.out", "42");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"relative", {name, "a.out"}},
      {"full path", {"a.out", dir / name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)std::filesystem::remove(dir / "punctaj.txt");
    EXPECT_EQ(run_dakro(dir, {.args = c.args}), (RunOutcome{0, equal_text, "\r\n10"}));
  }
}

TEST(DakroTest, NamesThatAreDirectoriesFailLikeMissingFiles) {
  ScopedTempDir expected, tested;
  for (const ScopedTempDir* dir : {&expected, &tested}) {
    ASSERT_EQ(mkdir((*dir / "folder").c_str(), 0755), 0);
    write_file(*dir / "a.ok", "42");
  }
  expect_rows(std::vector<Row<RunIn>>{
      {"the expected answer",
       {&expected, {.args = {"folder", "a.ok"}}},
       {252, no_expected_text, std::nullopt}},
      {"the tested file", {&tested, {.args = {"a.ok", "folder"}}}, {255, no_tested_text, "\r\n0"}},
  });
}

TEST(DakroTest, AScoreFileThatCannotBeWrittenIsLeftAlone) {
  ScopedTempDir dir, other;
  write_file(dir / "a.ok", "42");
  write_file(dir / "punctaj.txt", "\r\n10");
  ASSERT_EQ(chmod((dir / "punctaj.txt").c_str(), 0444), 0);
  write_file(other / "a.ok", "42");
  ASSERT_EQ(mkdir((other / "punctaj.txt").c_str(), 0755), 0);
  std::vector<RunOutcome> outcomes = run_dakro_together(
      {{&dir, {.args = {"a.ok", "a.out"}}}, {&other, {.args = {"a.ok", "a.out"}}}});
  EXPECT_EQ(outcomes[0], (RunOutcome{253, no_score_text, "\r\n10"}));
  // A directory in the score file's place.
  EXPECT_EQ(outcomes[1].status, 253);
  EXPECT_EQ(outcomes[1].console, no_score_text);

  if (!testing_windows_program() && !testing_dos_program()) {
    // Any write bit will do: the file is not read-only to everyone.
    for (mode_t mode : {0464u, 0446u}) {
      SCOPED_TRACE(mode);
      ScopedTempDir shared;
      write_file(shared / "a.ok", "42");
      write_file(shared / "a.out", "42");
      write_file(shared / "punctaj.txt", "\r\n0");
      ASSERT_EQ(chmod((shared / "punctaj.txt").c_str(), mode), 0);
      EXPECT_EQ(run_dakro(shared, Invocation{.args = {"a.ok", "a.out"}}),
                (RunOutcome{0, equal_text, "\r\n0\r\n10"}));
    }
  }
}

TEST(DakroTest, NamesOfDevicesAreNeverReadAsAnswerFiles) {
  const RunOutcome tested_refused{255, no_tested_text, "\r\n0"};
  const RunOutcome expected_refused{252, no_expected_text, std::nullopt};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    RunOutcome outcome;
  } cases[] = {
      // The extension does not matter: the name is the device's. Where the
      // machine has no such port the name opens nothing, with the same end.
      // Reading the console would wait for a key (without a console under
      // Wine, con.out does not open).
      {"the console", {"a.ok", "con.out"}, tested_refused},
      // Reading a port would wait for its line.
      {"the first serial port", {"a.ok", "com1.out"}, tested_refused},
      {"the serial port by its other name", {"a.ok", "aux.out"}, tested_refused},
      {"the printer port", {"a.ok", "prn.out"}, tested_refused},
      {"the first printer port", {"a.ok", "lpt1.out"}, tested_refused},
      // Nothing to grade against: no record.
      {"the console as the expected answer", {"con.ok", "a.out"}, expected_refused},
      {"a serial port as the expected answer", {"aux.ok", "a.out"}, expected_refused},
      // The null device never waits, so it may be read: it holds no token.
      {"the null device", {"a.ok", "nul.out"}, {0, different_text, "\r\n0"}},
      {"the null device against an empty answer",
       {"nul.ok", "empty.out"},
       {0, equal_text, "\r\n10"}},
      // Standard input is the null device too (on DOS as the grading loop
      // runs the checker): still an empty file.
      {"the null device by its name with a colon", {"a.ok", "nul:"}, {0, different_text, "\r\n0"}},
  };
  std::vector<Row<FreshRun>> rows;
  for (const Case& c : cases) {
    // Files of the host with the devices' names, which the system under
    // test must not open in their place.
    std::map<std::string, std::string> files{{"a.ok", "42"}, {"a.out", "42"}, {"empty.out", ""}};
    // A name with a colon is none that a DOS disk can hold.
    for (const std::string& name : c.args)
      if (name.back() != ':') files.emplace(name, "42");
    rows.push_back({c.name, {c.args, files}, c.outcome});
  }
  expect_rows(rows);
}

TEST(DakroTest, AScoreFileWithTheReadOnlyAttributeIsLeftAloneOnAFatDisk) {
  if (settings().mtools.empty())
    GTEST_SKIP() << "a FAT disk image needs mtools (Debian package mtools)";
  struct Case {
    const char* name;
    bool read_only;
    RunOutcome outcome;
  } cases[] = {
      // DOSBox's FAT code opens such a file for writing all the same.
      {"the read-only attribute", true, {253, no_score_text, "\r\n10"}},
      {"no attribute", false, {0, equal_text, "\r\n10\r\n10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string image = dir / "disk.img";
    ASSERT_EQ(run_mtools("mformat", {"-i", image, "-f", "1440", "-C", "::"}), 0);
    for (const auto& [name, bytes] :
         {std::pair{"A.OK", "42"}, {"A.OUT", "42"}, {"PUNCTAJ.TXT", "\r\n10"}}) {
      write_file(dir / name, bytes);
      ASSERT_EQ(run_mtools("mcopy", {"-i", image, dir / name, std::string("::/") + name}), 0);
      (void)std::filesystem::remove(dir / name);
    }
    if (c.read_only) {
      ASSERT_EQ(run_mtools("mattrib", {"-i", image, "+r", "::/PUNCTAJ.TXT"}), 0);
    }
    RunOutcome outcome =
        run_dakro(dir, {.args = {"A.OK", "A.OUT"}, .dosbox = {.disk_image = image}});
    outcome.score.reset();
    if (run_mtools("mcopy", {"-i", image, "::/PUNCTAJ.TXT", dir / "punctaj.txt"}) == 0)
      outcome.score = read_file(dir / "punctaj.txt");
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST(DakroTest, AScoreFileLinkedToNowhereIsRefused) {
  // The link neither opens nor lets a file be created under its name; the run
  // must give up, not try for ever.
  for (const char* target : {"missing.txt", "missing-folder/punctaj.txt"}) {
    SCOPED_TRACE(target);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    ASSERT_EQ(symlink(target, (dir / "punctaj.txt").c_str()), 0);
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", "a.out"}}),
              (RunOutcome{253, no_score_text, std::nullopt}));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));
  }
}

TEST(DakroTest, AnAnswerFileThatOpensButCannotBeReadIsTakenForMissing) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  // Reading this file at its start fails. Being a file of /proc that tells no
  // size, it is refused at its open, before the score file is touched;
  // MachineTest.AReadThatTheMachineCannotMakeIsNoFaultOfTheContestant makes
  // the reads of ordinary files fail.
  const std::string unreadable = "/proc/self/mem";
  EXPECT_EQ(run_dakro(dir, {.args = {unreadable, "a.ok"}}),
            (RunOutcome{252, no_expected_text, std::nullopt}));
  EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", unreadable}}),
            (RunOutcome{255, no_tested_text, "\r\n0"}));
}

// A score file that is not an ordinary file would swallow the record (the
// null device, a FIFO that another program reads), refuse it only once the
// verdict is out (/dev/full), or hold the run in its open (a FIFO without a
// reader): it is refused as a directory is, before any verdict.
TEST(DakroTest, AScoreFileThatIsNoOrdinaryFileIsRefused) {
  struct Case {
    const char* name;
    const char* device;  // what punctaj.txt links to, or nullptr for a FIFO
    bool reader;         // a FIFO that the test reads
  } cases[] = {
      {"the null device", "/dev/null", false},
      {"a device that is always full", "/dev/full", false},
      {"a device of zeros", "/dev/zero", false},
      {"a FIFO without a reader", nullptr, false},
      {"a FIFO that another program reads", nullptr, true},
  };
  for (const Case& c : cases) {
    if (c.device == nullptr && testing_windows_program()) {
      std::cout << "not run on this system: " << c.name << ": needs FIFOs of the native system\n";
      continue;
    }
    for (const char* tested : {"a.ok", "a.out"}) {
      SCOPED_TRACE(std::string(c.name) + ", tested " + tested);
      ScopedTempDir dir;
      write_file(dir / "a.ok", "42");
      std::string score = dir / "punctaj.txt";
      ASSERT_EQ(
          c.device != nullptr ? symlink(c.device, score.c_str()) : mkfifo(score.c_str(), 0644), 0);
      int reader = c.reader ? open(score.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      // The score file's bytes are no file's: only the status and the console tell.
      EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", tested}}),
                (RunOutcome{253, no_score_text, std::nullopt}));
      if (reader != -1) {
        char record[8];
        EXPECT_EQ(read(reader, record, sizeof record), 0) << "a record went to the FIFO";
        (void)close(reader);
      }
    }
  }
}

TEST(DakroTest, AFullDiskTakesBackARecordThatDidNotFit) {
  struct Case {
    const char* name;
    std::optional<std::string> old_score;
    std::string tested;
    RunOutcome outcome;
  } cases[] = {
      // Two bytes of "\r\n10" fit in the last cluster, and would read as no
      // score at all.
      {"a record that only partly fits",
       std::string(2 * dos_cluster_size - 2, '.'),
       "b.ok",
       {253, equal_text + no_score_text, std::string(2 * dos_cluster_size - 2, '.')}},
      {"no room at all",
       std::string(2 * dos_cluster_size, '.'),
       "b.ok",
       {253, equal_text + no_score_text, std::string(2 * dos_cluster_size, '.')}},
      {"the record of a missing tested file, one byte of it fitting",
       std::string(dos_cluster_size - 1, '.'),
       "none",
       {253, no_tested_text + no_score_text, std::string(dos_cluster_size - 1, '.')}},
      // The directory entry needs no cluster: the file is made, and goes
      // again with the record that did not reach it.
      {"no score file yet", std::nullopt, "b.ok", {253, equal_text + no_score_text, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "b.ok", "42");
    if (c.old_score) write_file(dir / "punctaj.txt", *c.old_score);
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", c.tested}, .freedos = {.full_disk = true}}),
              c.outcome);
  }
}

TEST(DakroTest, TheScoreFilesDosAttributesDecideAsDosDoes) {
  struct Case {
    const char* attributes;
    RunOutcome outcome;
  } cases[] = {
      {"r", {253, no_score_text, "\r\n10"}},
      // Hidden and system files open for writing like any other.
      {"h", {0, equal_text, "\r\n10\r\n10"}},
      {"s", {0, equal_text, "\r\n10\r\n10"}},
      {"hs", {0, equal_text, "\r\n10\r\n10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "b.ok", "42");
    write_file(dir / "punctaj.txt", "\r\n10");
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", "b.ok"},
                              .freedos = {.dos_attributes = {{"punctaj.txt", c.attributes}}}}),
              c.outcome);
  }
}

TEST(DakroTest, AFailingDriveEndsTheRunWithThatFilesStatus) {
  // A drive that fails makes DOS ask its critical-error handler, whose
  // "Abort, Retry, Ignore, Fail?" would wait for a key: the checker answers
  // it itself.
  struct Case {
    const char* name;
    DriveB drive;
    // B: is the current drive, so that the score file is there; the score
    // file comes back as DOS sees it after the run, copied to C:.
    bool on_b;
    // The score file before the run, on every disk of it; nullptr for none.
    const char* score;
    std::vector<std::string> args;
    RunOutcome outcome;
  } cases[] = {
      {"the tested file on an empty drive",
       DriveB::empty,
       false,
       nullptr,
       {"A.OK", "B:A.OUT"},
       {255, no_tested_text, "\r\n0"}},
      {"the expected answer on an empty drive",
       DriveB::empty,
       false,
       nullptr,
       {"B:A.OK", "A.OUT"},
       {252, no_expected_text, std::nullopt}},
      {"a new score file on a write-protected disk",
       DriveB::write_protected,
       true,
       nullptr,
       {"C:A.OK", "C:A.OUT"},
       {253, no_score_text, std::nullopt}},
      {"an existing score file on a write-protected disk",
       DriveB::write_protected,
       true,
       "\r\n10",
       {"C:A.OK", "C:A.OUT"},
       {253, equal_text + no_score_text, "\r\n10"}},
  };
  std::vector<ScopedTempDir> dirs(std::size(cases));
  std::vector<RunIn> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    write_file(dirs[i] / "a.ok", "42");
    write_file(dirs[i] / "a.out", "42");
    if (cases[i].score != nullptr) write_file(dirs[i] / "punctaj.txt", cases[i].score);
    auto on_b = [&](std::vector<std::string> lines) {
      return cases[i].on_b ? lines : std::vector<std::string>{};
    };
    runs.push_back(
        {&dirs[i],
         {.args = cases[i].args,
          .dos = {.before = on_b({"B:"}), .after = on_b({"COPY B:PUNCTAJ.TXT C:\\ >NUL"})},
          .freedos = {.drive_b = cases[i].drive}}});
  }
  std::vector<RunOutcome> outcomes = run_dakro_together(runs);
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    EXPECT_EQ(outcomes[i], cases[i].outcome) << cases[i].name;
}

TEST(DakroTest, WhileItRunsTheCheckerAnswersDosInterruptsItself) {
  // HANDLERS.COM, run as the interpreter of the pause, finds the vectors of
  // the critical-error and Ctrl-C interrupts in the checker's segment, and
  // the critical-error handler fails the call: with Ignore or Abort a record
  // would be lost, and the caller's own handler would ask for a key.
  ScopedTempDir dir;
  write_file(dir / "handlers.com", handlers_com);
  EXPECT_EQ(run_dakro(dir, {.args = {"x"}, .env = {"COMSPEC=C:\\HANDLERS.COM"}}),
            (RunOutcome{251, usage_text + "yy3", std::nullopt}));
}

TEST(DakroTest, TheCallerGetsItsCriticalErrorHandlerBack) {
  // The vector before and after a run that met a critical error, and that
  // run's record, in the score file; D: holds the program in FreeDOS's runs.
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "vector.com", vector_com);
  RunOutcome outcome = run_dakro(dir, {.args = {"A.OK", "B:A.OUT"},
                                       .dos = {.before = {"C:\\VECTOR.COM >PUNCTAJ.TXT",
                                                          "D:\\DAKRO.EXE A.OK B:A.OUT <NUL >NUL",
                                                          "C:\\VECTOR.COM >>PUNCTAJ.TXT"}},
                                       .freedos = {.drive_b = DriveB::empty}});
  EXPECT_EQ(outcome.status, 255);
  std::string score = outcome.score.value_or("");
  ASSERT_EQ(score.size(), 14u) << escaped(score);
  EXPECT_EQ(escaped(score.substr(4, 3) + score.substr(11)), escaped("\r\n0\r\n0"));
  EXPECT_EQ(escaped(score.substr(7, 4)), escaped(score.substr(0, 4)))
      << "the handler after the run is the one before it";
}

TEST(DakroTest, ACtrlCThatDosFindsEndsTheRunUncheckedUntilTheRecordGoes) {
  // BREAK.COM, resident before the run, calls the Ctrl-C interrupt at one
  // call of the run, as DOS does when it finds Ctrl-C typed there. The
  // caller's handler would end the run with a status of its own, or ask
  // whether to end the batch file and wait for the answer.
  const std::string token(64 << 10, '7');
  struct Case {
    const char* name;
    std::string resident;
    // The score file before the run; nullptr for none.
    const char* score;
    RunOutcome outcome;
  } cases[] = {
      // Both files and the score file are open: nothing is recorded, and the
      // old records stay as they were.
      {"at a read of the long tokens", break_com(0x3F, 3), "\r\n0", {253, "", "\r\n0"}},
      // The score file that the run created stays empty.
      {"at the first read, the score file new", break_com(0x3F, 1), nullptr, {253, "", ""}},
      // Part of the record may be in the file: the run goes on to its end.
      {"at the write of the record", break_com(0x40, 1), nullptr, {0, equal_text, "\r\n10"}},
  };
  std::vector<ScopedTempDir> dirs(std::size(cases));
  std::vector<RunIn> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    write_file(dirs[i] / "a.ok", token);
    write_file(dirs[i] / "a.out", token);
    write_file(dirs[i] / "break.com", cases[i].resident);
    if (cases[i].score != nullptr) write_file(dirs[i] / "punctaj.txt", cases[i].score);
    runs.push_back({&dirs[i], {.args = {"a.ok", "a.out"}, .dos = {.before = {"C:\\BREAK.COM"}}}});
  }
  std::vector<RunOutcome> outcomes = run_dakro_together(runs);
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    EXPECT_EQ(outcomes[i], cases[i].outcome) << cases[i].name;
}

TEST(DakroTest, ACtrlCTypedDuringALongCompareEndsTheRunUnchecked) {
  // The key is typed at the PC's keyboard once an eighth of the two tokens
  // is read, which leaves the run a while to find it; with BREAK ON the kernel finds it at the
  // run's next call, and the caller's handler would ask whether to end the batch file.
  const std::string token(2 << 20, '7');
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"Ctrl-C", "ctrl-c"},
      {"Ctrl-Break", "ctrl-pause"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "a.ok", token);
    write_file(dir / "a.out", token);
    write_file(dir / "punctaj.txt", "\r\n0");
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", "a.out"},
                              .dos = {.before = {"BREAK ON"}, .after = {"BREAK OFF"}},
                              .freedos = {.typed_key = c.key, .typed_after = 512 << 10}}),
              (RunOutcome{253, "", "\r\n0"}));
  }
}

TEST(DakroTest, AHugeEnvironmentChangesNothing) {
  // Near the 32 KB that DOS allows, in lines that a DOS batch file takes.
  std::vector<std::string> env;
  for (int i = 1000; i < 1250; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "V%d=", i);
    env.push_back(name + std::string(112, 'x'));
  }
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, {.args = {"only.ok"}, .env = env}),
            (RunOutcome{251, usage_console(), std::nullopt}));
}

TEST(DakroTest, MemoryThatAnEarlierProgramLeftDirtyChangesNothing) {
  // In the same DOS session, FILL.COM first fills every byte of conventional
  // memory where the checker's zeroed data and stack come to lie after it,
  // and writes the second answer.
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "fill.com", fill_com);
  EXPECT_EQ(
      run_dakro(dir, {.args = {"a.ok", "b.ok"}, .dos = {.before = {"C:\\FILL.COM 42 >C:\\B.OK"}}}),
      (RunOutcome{0, equal_text, "\r\n10"}));
}

TEST(DakroTest, ADosCallerOfItsOwnIsHeardAsDosStartsTheChecker) {
  struct Case {
    const char* name;
    // How many handles LAUNCH.COM leaves (255: it takes none) and the
    // command tail it passes.
    unsigned char handles_left;
    std::string tail;
    // The checker's record, if any, its console and its status in three
    // digits.
    std::string record;
    std::string console;
    std::string status;
  } cases[] = {
      // The tail ends at its first CR, whatever its length byte says: what
      // follows is left over from an earlier command line.
      {"a length byte that counts past the CR", 255, " A.OK A.OUT\r X Y", "\r\n10", equal_text,
       "000"},
      // The caller leaves two handles, for the expected answer and the score
      // file: the tested file finds none, which is the machine's doing, not
      // the contestant's.
      {"no handle left for the tested file", 2, " A.OK A.OUT", "", no_score_text, "253"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    write_file(dir / "launch.com", launcher_com(c.handles_left, c.tail));
    // The launcher runs the checker in the lines before the run's own, which
    // only shows the usage text: it has no names and no interpreter. What
    // the launcher shows then follows the record in the score file, the one
    // file of drive C: that every DOS back end brings back.
    EXPECT_EQ(
        run_dakro(dir, {.env = {"COMSPEC="},
                        .dos = {.before = {"C:\\LAUNCH.COM " + dos_checker_path() + " >C:\\VIA.TXT",
                                           "type C:\\VIA.TXT >>C:\\PUNCTAJ.TXT"}}}),
        (RunOutcome{251, usage_text, c.record + c.console + c.status}));
  }
}

TEST(DakroTest, AFileMovedOffAClosedDosStandardOutputKeepsItsName) {
  // SHUT.COM starts the checker with standard output closed: the expected
  // answer opens on its handle and moves above the standard ones, still the
  // file that the tested file's other name names. What the checker records
  // is the one trace of its run; the run's own shows the usage text.
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "punctaj.txt", "\r\n42");
  write_file(dir / "shut.com", shut_com);
  EXPECT_EQ(
      run_dakro(dir, {.env = {"COMSPEC="},
                      .dos = {.before = {"C:\\SHUT.COM " + dos_checker_path() + " A.OK .\\A.OK"}}}),
      (RunOutcome{251, usage_text, "\r\n42\r\n0"}));
}

// The file-size limit of a shell (ulimit -f 1) as the checker meets it.
constexpr unsigned long file_size_limit = 1024;

// Files of two fresh file systems in memory share their indexes (the first
// file of each is number 2), and under Wine neither tells a volume: two
// files are one only when the system says so, and a file named twice still is.
TEST(DakroTest, FilesOfTwoDisksWithOneIndexAreTwoFiles) {
  ScopedTempDir dir, other;
  MemoryDisk here(dir.path(), 1 << 20), there(other.path(), 1 << 20);
  if (!here.mounted() || !there.mounted())
    GTEST_SKIP() << "mounting a small file system needs root";
  // In the order of their indexes: punctaj.txt and a.out first, a.ok and
  // b.out second.
  write_file(dir / "punctaj.txt", "");
  write_file(dir / "a.ok", "42");
  write_file(other / "a.out", "42");
  write_file(other / "b.out", "42");
  struct Case {
    const char* name;
    std::string tested;
    std::string records;
  } cases[] = {
      {"the score file's index", other / "a.out", "\r\n10"},
      {"the expected answer's index", other / "b.out", "\r\n10\r\n10"},
      {"the expected answer named twice", "a.ok", "\r\n10\r\n10\r\n0"},
      {"the same by another way", "./x/../a.ok", "\r\n10\r\n10\r\n0\r\n0"},
  };
  ASSERT_EQ(mkdir((dir / "x").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool same = c.records.ends_with("\r\n0");
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", c.tested}}),
              (RunOutcome{same ? 255 : 0, same ? no_tested_text : equal_text, c.records}));
  }
}

// Gives the file `path` the attribute that lets it take only appends, or
// takes it away; false when the file system or the privileges refuse.
bool append_only(const std::string& path, bool only) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return false;
  int flags = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = only ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  set = set && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  (void)close(fd);
  return set;
}

// A score file with no room for the whole record, at a shell's file-size
// limit or on a full disk: the part that fits is taken back, or, where the
// file takes only appends, the room is known first and nothing is written.
TEST(DakroTest, AScoreFileWithoutRoomForTheRecordIsReportedAndKeptAsItWas) {
  // The disk is counted in pages of memory, one at least for each file.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct Bound {
    const char* name;
    // The size of the score file that the bound lets it reach.
    std::size_t size;
    bool full_disk;
    // The score file takes only appends (chattr +a), so nothing can be
    // taken back: the room must be known before the write.
    bool append_only = false;
  } bounds[] = {
      {"at the file-size limit", file_size_limit, false},
      {"on a full disk", page, true},
      {"at the file-size limit, append-only", file_size_limit, false, true},
  };
  struct Case {
    const char* name;
    // The bytes of the record that fit.
    std::size_t room;
    std::string tested;
    std::string console;
  } cases[] = {
      // Three bytes of "\r\n10" fit, and would read as a score of 1.
      {"a record that only partly fits", 3, "a.out", equal_text},
      // Not one byte fits, so there is nothing to take back.
      {"no room at all", 0, "a.out", equal_text},
      // Two bytes of "\r\n0" fit.
      {"the record of a missing tested file", 2, "none", no_tested_text},
  };
  bool unmounted = false;
  for (const Bound& bound : bounds) {
    if (!bound.full_disk && testing_windows_program()) {
      std::cout << "not run on this system: " << bound.name
                << ": needs a file-size limit of the native system\n";
      continue;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + bound.name);
      ScopedTempDir dir;
      std::optional<MemoryDisk> disk;
      if (bound.full_disk) {
        // Room for the two answer files and the score file's one page.
        disk.emplace(dir.path(), static_cast<long>(3 * page));
        unmounted = unmounted || !disk->mounted();
        if (!disk->mounted()) continue;
      }
      write_file(dir / "a.ok", "42");
      write_file(dir / "a.out", "42");
      const std::string old_score(bound.size - c.room, '.');
      write_file(dir / "punctaj.txt", old_score);
      if (bound.append_only && !append_only(dir / "punctaj.txt", true)) {
        std::cout << "skipped: " << bound.name
                  << ": chattr +a needs root and a file system that allows it\n";
        continue;
      }
      Invocation run{.args = {"a.ok", c.tested}};
      if (!bound.full_disk) run.process.file_size_limit = file_size_limit;
      EXPECT_EQ(run_dakro(dir, run), (RunOutcome{253, c.console + no_score_text, old_score}));
      if (bound.append_only) {
        EXPECT_TRUE(append_only(dir / "punctaj.txt", false));
      }
    }
  }
  if (unmounted) GTEST_SKIP() << "mounting a small file system needs root";
}

TEST(DakroTest, AScoreFileOnADosDiskThatTakesOnlyPartOfTheRecordIsKeptAsItWas) {
  // ROOM.COM, resident before the run, lets the disk take one byte of the
  // record and no more: the byte that went is cut off again.
  struct Case {
    const char* name;
    std::string tested;
    std::string console;
  } cases[] = {
      {"the record of a verdict", "a.out", equal_text},
      {"the record of a missing tested file", "none", no_tested_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    write_file(dir / "room.com", room_com);
    write_file(dir / "punctaj.txt", "\r\n10\r\n0");
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", c.tested}, .dos = {.before = {"C:\\ROOM.COM"}}}),
              (RunOutcome{253, c.console + no_score_text, "\r\n10\r\n0"}));
  }
}

TEST(DakroTest, AConsoleAtTheFileSizeLimitCostsNeitherTheRecordNorTheStatus) {
  struct Case {
    const char* name;
    std::size_t room;
    // What the console file holds after its old bytes.
    std::string shown;
  } cases[] = {
      {"no room at all", 0, ""},
      // What fits of a message stays: only a record is ever taken back.
      {"room for three bytes", 3, equal_text.substr(0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir, outside;
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    const std::string console_path = outside / "console";
    const std::string old_console(file_size_limit - c.room, '.');
    write_file(console_path, old_console);
    Invocation run{.args = {"a.ok", "a.out"},
                   .console = Console::appended,
                   .process = {.file_size_limit = file_size_limit}};
    EXPECT_EQ(finish_dakro(dir, start_dakro(dir, run, console_path)),
              (RunOutcome{0, old_console + c.shown, "\r\n10"}));
  }
}

TEST(DakroTest, RunsOnOneScoreFileLeaveOneRecordEach) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "right", "42");
  write_file(dir / "wrong", "43");
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"a.ok", "right"}}).status, 0);
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"a.ok", "wrong"}}).status, 0);
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"a.ok", "missing"}}).status, 255);
  EXPECT_EQ(escaped(*read_file(dir / "punctaj.txt")), escaped("\r\n10\r\n0\r\n0"));
}

TEST(DakroTest, MemoryDoesNotGrowWithEitherToken) {
  constexpr unsigned long limit = 4ul << 20;
  // The DOS program lives in one 64 KiB segment, so tokens a little longer
  // than that already show that it holds neither; DOSBox reads a file far
  // slower than a native run does.
  const std::size_t huge = testing_dos_program() ? 80ul << 10 : 2 * limit;
  ScopedTempDir files;
  write_file(files / "a.ok", "42");
  write_file(files / "a.out", "42" + std::string(2 * huge, 'x'));
  write_file(files / "big.ok", std::string(huge, 'x'));
  write_file(files / "big.out", std::string(huge, 'x') + "\n");
  struct Case {
    const char* name;
    std::string expected, tested;
    RunOutcome outcome;
  } cases[] = {
      {"a huge tested token", "a.ok", "a.out", {0, different_text, "\r\n0"}},
      {"two huge tokens, equal", "big.ok", "big.out", {0, equal_text, "\r\n10"}},
      {"a huge expected token", "big.ok", "a.ok", {0, different_text, "\r\n0"}},
  };
  // Each row in a directory of its own, the files linked into it.
  std::vector<ScopedTempDir> dirs(std::size(cases));
  std::vector<Row<RunIn>> rows;
  for (const Case& c : cases) {
    const ScopedTempDir& dir = dirs[rows.size()];
    for (const char* name : {"a.ok", "a.out", "big.ok", "big.out"})
      ASSERT_EQ(link((files / name).c_str(), (dir / name).c_str()), 0);
    rows.push_back({c.name,
                    {&dir, {.args = {c.expected, c.tested}, .process = {.memory_limit = limit}}},
                    c.outcome});
  }
  expect_rows(rows);
}

// The verdict path and the tested-file-missing path, each in a fresh
// directory, run as `run` says with standard output nowhere to be read.
void expect_record_and_status_without_console(Invocation run) {
  struct Case {
    const char* tested;
    RunOutcome outcome;
  } cases[] = {
      {"a.out", {0, "", "\r\n10"}},
      {"none", {255, "", "\r\n0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tested);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    run.args = {"a.ok", c.tested};
    EXPECT_EQ(run_dakro(dir, run), c.outcome);
  }
}

TEST(DakroTest, ABrokenConsoleCostsNeitherTheRecordNorTheStatus) {
  expect_record_and_status_without_console({.console = Console::broken_pipe});
}

TEST(DakroTest, AClosedConsoleCostsNeitherTheRecordNorTheStatus) {
  // With standard output closed, the score file must not take its place.
  expect_record_and_status_without_console({.console = Console::closed});
}

TEST(DakroTest, AClosedConsoleWithNoNullDeviceWritesNothingIntoTheScoreFile) {
  if (!null_device_can_be_hidden()) GTEST_SKIP() << "hiding /dev from a run needs root";
  // Nothing can fill descriptors 0 and 1, so the answer file and the score
  // file get them; the console text must still go nowhere.
  expect_record_and_status_without_console(
      {.console = Console::closed, .process = {.without_null_device = true}});
  // Keeping the files off standard output costs no more than a descriptor
  // for each file and each standard handle.
  expect_record_and_status_without_console(
      {.console = Console::closed,
       .process = {.without_null_device = true, .descriptor_limit = 5}});
}

}  // namespace
