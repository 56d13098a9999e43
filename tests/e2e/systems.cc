// The tests that only some systems can have, and the suite's main, which
// leaves each of them out of the suite on the other systems: there it is
// neither listed (so CTest never registers it) nor run.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/backend.h"
#include "support/left_out.h"

namespace dakro_test {

namespace {

// The systems that a test can have, one bit for each back end.
enum Systems : unsigned {
  // The values are powers of two so that a row can join systems with | and exists_here can pick
  // one out with &: native | wine is 3, and 3 & dosbox (4) is 0. A further back end needs a bit of
  // its own, the next free one being 16, and a case in system_under_test.
  native = 1,  // also the program over the C library, and under qemu-user
  wine = 2,
  dosbox = 4,
  freedos = 8,
  // Shorthand for rows that hold on both DOS back ends. It is 4 | 8 = 12, so a test against either
  // bit is nonzero and a test against native (1) or wine (2) is zero. It only ever stands in a
  // row's mask: system_under_test returns a single bit.
  dos = dosbox | freedos,
};

// One row of the table below. The rows are filled by position, so the order of the fields is part
// of the table's format, and a new field belongs at the end with a default, as `also` has, if the
// rows already there are to keep their meaning. The strings are held as bare pointers, which is
// enough because the rows give them string literals, which live as long as the program.
struct Scope {
  // The test's full name as GoogleTest knows it, the suite and the test joined by a dot. It is
  // plain text that the compiler does not compare with any TEST, so a test that is renamed or
  // moved to another suite must have its row changed by hand.
  const char* test;
  // The Systems bits of the back ends that have the test. It is unsigned rather than Systems
  // because joining two enumerators with | gives an unsigned number, which would not convert back
  // to the enum without a cast.
  unsigned systems;
  // Why the other systems cannot have it.
  const char* reason;
  // A condition besides the system, where there is one.
  bool (*also)() = nullptr;
};

// Wine hands the Windows program its own COMSPEC whatever the environment
// says, so a stand-in interpreter, and the key wait that only a run without
// one makes, need the native program.
constexpr const char* wine_interpreter = "Wine always runs its own interpreter";
// Wine takes descriptors 0 and 1 for itself when they are closed at its start
// and then loses the exit status.
constexpr const char* closed_handles =
    "Wine cannot start with closed descriptors; a DOS batch file cannot close standard handles";
// For the rows about the wait for a key at a terminal. Their mask is native alone, so the text has
// to answer for Wine and for both DOS back ends at once, one half for each.
constexpr const char* terminal =
    "Wine always runs its own interpreter; DOS has no pseudo-terminals";

// The mask and the reason of a row belong together: the reason speaks for the systems that the
// mask leaves out, so a bit added or taken away usually calls for new words as well. Where a row
// has a condition too, the reason must also cover the condition being false, as the one for
// MemoryDoesNotGrowWithEitherToken does by naming the sanitizers and emulators beside Wine and
// QEMU. The order of the rows decides nothing in exists_here, which looks at one row at a time.
const Scope scopes[] = {
    {"AnswerFileTest.AFifoEndsWithoutWaitingForEver", native, "needs FIFOs of the native system"},
    // Wine reads a FIFO as a pipe that does not tell what waits in it.
    {"BoundTest.AFifoIsGivenUpTenSecondsAfterItsOpen", native | wine,
     "needs FIFOs of the native system"},
    {"AnswerFileTest.AnotherProgramsPipeIsNeverRead", native,
     "needs the native system's folders of descriptors"},
    {"AnswerFileTest.APipeHandedForWritingIsNeverRead", native,
     "needs the native system's folders of descriptors"},
    {"AnswerFileTest.APipeIsReadOnlyWhenTheCallerNamesItsDescriptorForReading", native,
     "needs the native system's folders of descriptors"},
    {"AnswerFileTest.AFileThatTheKernelMakesUpAsItIsReadIsNeverRead", native,
     "needs the native system's /proc"},
    {"AnswerFileTest.TheNullDeviceIsAnEmptyFileWhateverStandardInputIs", native,
     "the null device by its Windows and DOS names is a row of "
     "NamesOfDevicesAreNeverReadAsAnswerFiles"},
    {"AnswerFileTest.ATerminalIsNeverRead", native, "needs a pseudo-terminal of the native system"},
    {"AnswerFileTest.AGradingLoopKeepsItsInput", native, "needs /dev/stdin of the native system"},
    {"AnswerFileTest.FilesOfTheSameNumberOnTwoDisksAreTwoFiles", native | wine,
     "DOS knows a file by its true name, which names its drive"},

    {"DakroTest.NamesLongerThanTheOldPathLimitAreFound", native | wine,
     "DOS has no names of hundreds of characters"},
    {"DakroTest.NamesOfDevicesAreNeverReadAsAnswerFiles", wine | dos,
     "names such as con.out are ordinary files on Linux"},
    // FreeDOS's runs are on FAT images anyway, with attributes of their own.
    {"DakroTest.AScoreFileWithTheReadOnlyAttributeIsLeftAloneOnAFatDisk", dosbox,
     "DOSBox's own FAT code is the one to check"},
    {"DakroTest.AScoreFileLinkedToNowhereIsRefused", native | wine, "DOS has no symbolic links"},
    {"DakroTest.AnAnswerFileThatOpensButCannotBeReadIsTakenForMissing", native,
     "needs a file of the native system"},
    {"DakroTest.FilesOfTwoDisksWithOneIndexAreTwoFiles", native | wine,
     "DOS knows a file by its true name, which names its drive"},
    {"DakroTest.AScoreFileThatIsNoOrdinaryFileIsRefused", native | wine,
     "no DOS name of a score file stands for a device, and DOS has no links"},
    // Elsewhere /dev/full and the file-size limit stand for a full disk.
    {"DakroTest.AFullDiskTakesBackARecordThatDidNotFit", freedos,
     "a full disk of its own is a DOS disk image, and DOSBox reports every write to a full disk "
     "as complete"},
    // DOSBox takes a file's attributes from the host's permissions.
    {"DakroTest.TheScoreFilesDosAttributesDecideAsDosDoes", freedos,
     "DOS attributes need a DOS file system, and DOSBox has no hidden or system files"},
    // DOSBox's drives never fail as a disk does.
    {"DakroTest.AFailingDriveEndsTheRunWithThatFilesStatus", freedos,
     "needs drives that fail as a disk does: FreeDOS on QEMU"},
    {"DakroTest.WhileItRunsTheCheckerAnswersDosInterruptsItself", dos,
     "the critical-error and Ctrl-C interrupts are DOS's"},
    {"DakroTest.TheCallerGetsItsCriticalErrorHandlerBack", freedos,
     "needs drives that fail as a disk does: FreeDOS on QEMU"},
    {"DakroTest.ACtrlCThatDosFindsEndsTheRunUncheckedUntilTheRecordGoes", dos,
     "the Ctrl-C interrupt is DOS's; the console control events of Windows have a test of their "
     "own"},
    {"DakroTest.ACtrlCTypedDuringALongCompareEndsTheRunUnchecked", freedos,
     "needs a keyboard to type on during the run and a DOS kernel that looks for Ctrl-C at its "
     "calls: QEMU's monitor types on FreeDOS's PC, and DOSBox's DOS never looks"},
    {"DakroTest.AHugeEnvironmentChangesNothing", native | wine | freedos,
     "DOSBox's shell keeps no more than about a kilobyte of environment"},
    {"DakroTest.MemoryThatAnEarlierProgramLeftDirtyChangesNothing", dos,
     "the system hands a new process zeroed memory"},
    {"DakroTest.AFileMovedOffAClosedDosStandardOutputKeepsItsName", dos,
     "the launcher is a DOS program; elsewhere a closed console has tests of its own"},
    {"DakroTest.ADosCallerOfItsOwnIsHeardAsDosStartsTheChecker", dos,
     "the launcher is a DOS program, and its handles and command tail reach the checker through "
     "DOS"},
    {"DakroTest.AScoreFileWithoutRoomForTheRecordIsReportedAndKeptAsItWas", native | wine,
     "DOSBox cannot show it: a write to a host directory that the full disk refused is reported "
     "as done, and its FAT image code cuts no file short"},
    {"DakroTest.AScoreFileOnADosDiskThatTakesOnlyPartOfTheRecordIsKeptAsItWas", dos,
     "the disk that takes part of a write is a resident DOS program's doing"},
    {"DakroTest.AConsoleAtTheFileSizeLimitCostsNeitherTheRecordNorTheStatus", native,
     "needs a file-size limit of the native system"},
    {"DakroTest.MemoryDoesNotGrowWithEitherToken", native | dosbox,
     "no bound on the address space fits Wine, an emulator of another processor or the "
     "sanitizers, and QEMU's emulated disk reads about 300 KB/s",
     address_space_can_be_bounded},
    {"DakroTest.ABrokenConsoleCostsNeitherTheRecordNorTheStatus", native | wine,
     "DOS has no pipes"},
    {"DakroTest.AClosedConsoleCostsNeitherTheRecordNorTheStatus", native, closed_handles},
    {"DakroTest.AClosedConsoleWithNoNullDeviceWritesNothingIntoTheScoreFile", native,
     closed_handles},

    // Tokens of megabytes are DOSBox's rows.
    {"HostileTest.AGibibyteTokenIsReadNoFurtherThanTheVerdict", native | wine | dosbox,
     "QEMU's emulated disk reads about 300 KB/s"},
    {"HostileTest.AnEndlessStreamEndsWithZeroPointsAndABrokenPipe", native | wine,
     "DOS has no FIFOs"},
    {"HostileTest.DevicesThatNeverEnd", native | wine, "DOS has no /dev/zero or /dev/urandom"},
    {"HostileTest.AScoreFileLockedByAnotherProgramIsWrittenOnceLetGo", wine,
     "the lock by which runs take turns is the Windows program's"},
    {"BoundTest.AScoreFileLockedByAnotherProgramCostsTheRecordNotTheRun", wine,
     "the lock by which runs take turns is the Windows program's"},
    {"HostileTest.AScoreFileThatAnotherProgramKeepsFromWritingIsWrittenOnceLetGo", wine,
     "sharing modes that keep others from writing are the Windows program's"},
    {"BoundTest.AScoreFileThatAnotherProgramKeepsFromWritingIsWaitedForAWhile", wine,
     "sharing modes that keep others from writing are the Windows program's"},
    {"HostileTest.ATestedFileThatAnotherProgramHoldsIsReadOnceLetGo", wine,
     "sharing modes that keep others from reading are the Windows program's"},
    {"BoundTest.ATestedFileThatAnotherProgramHoldsIsWaitedForAWhile", wine,
     "sharing modes that keep others from reading are the Windows program's"},
    {"HostileTest.ANamedPipeEndsItsInputWhenItsWriterClosesIt", wine,
     "named pipes of the \\\\.\\pipe\\ kind are the Windows program's"},
    {"HostileTest.ANamedPipeSilentForAMomentIsWaitedFor", wine,
     "named pipes of the \\\\.\\pipe\\ kind are the Windows program's"},
    {"BoundTest.ANamedPipeWhoseWriterFallsSilentIsGivenUpAfterTenSeconds", wine,
     "named pipes of the \\\\.\\pipe\\ kind are the Windows program's"},
    {"HostileTest.TheConsoleIsNeverReadAsAnAnswerFile", wine,
     "con.out names the console only on Windows"},
    {"HostileTest.RunsStartedAtOnceKeepEveryRecordWhole", native | wine,
     "DOS runs one program at a time"},

    {"PauseTest.RunsTheInterpreterAfterTheUsageTextStands", native,
     "Wine always runs its own interpreter; DOS cannot run this stand-in as its interpreter"},
    {"PauseTest.TheInterpreterFindsEveryStandardHandleOpen", native, closed_handles},
    {"PauseTest.TheInterpreterFindsOpenTheStandardHandlesClosedAtTheStart", native, closed_handles},
    {"PauseTest.OnlyCOMSPECNamesTheInterpreter", native | dos, wine_interpreter},
    {"PauseTest.AKeyboardInterruptWhileTheInterpreterPausesIsTheInterpreters", native,
     "Wine always runs its own interpreter; DOS cannot run a shell script as its interpreter"},
    {"PauseTest.ADosInterpreterGetsTheCommandAfterTheUsageTextStands", dos,
     "needs the DOS program under DOS"},
    {"PauseTest.TheSystemsOwnInterpreterPausesAfterTheUsageText", wine | dos,
     "Linux names no interpreter of its own in COMSPEC"},
    {"PauseTest.AnInterpreterThatCannotRunIsIgnored", native | dos, wine_interpreter},
    {"PauseTest.ADosInterpreterThatIsNoProgramIsNotRun", dos,
     "only DOS loads any file it is given as a program"},
    {"PauseTest.TheDosKeyWaitTakesTheWholeKey", dos,
     "the key is typed and read by DOS programs through the BIOS keyboard buffer"},
    {"PauseTest.TheWindowsKeyWaitLeavesNothingOfTheKeysToTheNextProgram", wine,
     "the key wait on a console is the Windows program's"},
    {"PauseTest.TheWindowsInterpreterInheritsEveryStandardHandle", wine,
     "the handles' inheritance is the Windows program's; elsewhere "
     "TheInterpreterFindsOpenTheStandardHandlesClosedAtTheStart"},
    {"PauseTest.ACtrlCDuringTheWindowsKeyWaitGivesTheConsoleBackFirst", wine,
     "console control events are the Windows program's"},
    {"HostileTest.ACtrlCWhileAPipeIsReadEndsTheRunUnchecked", wine,
     "console control events and named pipes of the \\\\.\\pipe\\ kind are the Windows "
     "program's"},
    {"PauseTest.WithoutAnInterpreterATerminalWaitsForOneKey", native, terminal},
    {"PauseTest.OnlyATerminalOnStandardInputIsWaitedOn", native, terminal},
    {"PauseTest.ASignalThatEndsTheKeyWaitGivesTheTerminalBackFirst", native, terminal},
    {"PauseTest.ASignalTheCallerIgnoresDoesNotEndTheKeyWait", native, terminal},
    {"PauseTest.AStopGivesTheTerminalBackUntilTheRunGoesOn", native, terminal},
    {"PauseTest.ARunStartedInTheBackgroundWaitsOnceInTheForeground", native, terminal},
};

// Turns the back end of this run into its one bit of Systems. The two enums are matched by name
// here, so the numbers behind Backend need not be bits and may change without touching the table.
unsigned system_under_test() {
  switch (settings().backend) {
    case Backend::wine:
      return wine;
    case Backend::dosbox:
      return dosbox;
    case Backend::freedos:
      return freedos;
    // Native is spelled out, and there is no default, so that a compiler that warns about
    // unhandled enumerators can point here when Backend grows. A back end without a case would
    // reach the return below and be given the native system's tests.
    case Backend::native:
      break;
  }
  return native;
}

// Decides one row: this system's bit must be in the mask, and the row's own condition, if it has
// one, must hold as well.
bool exists_here(const Scope& scope) {
  // The parentheses around the & are needed: != binds tighter, so without them the mask would be
  // tested against 1, the native bit, on every system. The order matters too, since a null `also`
  // must not be called, and a condition is asked only where the mask already fits.
  // MemoryDoesNotGrowWithEitherToken has mask 1 | 4 = 5: under Wine 5 & 2 is 0 and the answer is
  // false at once, while natively 5 & 1 is 1 and address_space_can_be_bounded decides.
  return (scope.systems & system_under_test()) != 0 && (scope.also == nullptr || scope.also());
}

// The table, each test with whether this system has it.
void leave_out_what_this_system_cannot_have() {
  // Rows that this system does have go in as well, marked true, so the list is as long as the
  // table on every system. The conditions are evaluated while it is filled, once for each row
  // whose mask fits, before any test has run.
  std::vector<Scoped> scoped;
  for (const Scope& scope : scopes)
    scoped.push_back({scope.test, exists_here(scope), scope.reason});
  leave_out_tests_not_here(scoped);
}

}  // namespace

}  // namespace dakro_test

// The suite has a main of its own because the table must be applied between GoogleTest's two usual
// steps. It has to stay in this file: the function it calls is in an unnamed namespace and cannot
// be reached from another one.
int main(int argc, char** argv) {
  // Takes GoogleTest's own flags out of argc and argv, which is why argc goes in by address, and
  // must come before RUN_ALL_TESTS.
  testing::InitGoogleTest(&argc, argv);
  // RUN_ALL_TESTS both lists the tests, when asked to with --gtest_list_tests, and runs them, so
  // after it this call would come too late for either.
  dakro_test::leave_out_what_this_system_cannot_have();
  // The result must be the exit status: it is 0 when the tests passed and 1 otherwise, and CTest
  // judges by it. GoogleTest allows this call only once in a program.
  return RUN_ALL_TESTS();
}
