// dakro-validator INPUT ANSWER FEEDBACK-DIR [FLAGS] < OUTPUT: dakro's verdict as an
// output validator of the Kattis problem package format and DOMjudge.
#include <cstring>
#include <string_view>

#include "judges/judgement.h"
#include "textio/textio.h"

namespace {

/// The exit statuses that such a judge reads; any other is a judge error.
namespace status {
inline constexpr int accepted = 42;
inline constexpr int wrong_answer = 43;
inline constexpr int judge_error = 1;
}  // namespace status

constexpr char feedback_file[] = "judgemessage.txt";

// What the run writes, kept off the stack.
judges::Message line;

// A judge error: the reason on standard error, which such a judge keeps for
// its administrators.
[[noreturn]] void judge_error(const char* reason, const char* name = "") {
  line = {};
  line << "dakro-validator: " << reason << name << "\n";
  (void)textio::write_report(textio::standard_error_report(), line.text());
  textio::exit_step(status::judge_error);
}

// The one line of judgemessage.txt, then the verdict.
[[noreturn]] void verdict(textio::Report feedback, int status) {
  line << "\n";
  if (!textio::write_report(feedback, line.text()))
    judge_error("cannot write the feedback file ", feedback_file);
  textio::exit_step(status);
}

}  // namespace

int main(int argc, char** argv) {
  textio::prepare_standard_streams();
  if (argc < 4)
    judge_error(
        "usage: dakro-validator input_file answer_file feedback_dir [case_sensitive] "
        "[space_change_sensitive] < team_output");
  // dakro's rule has no options. The flags that the judges' own tools add
  // when they check a package say what the rule does anyway: case always
  // counts, and blanks never do, since only the first token is read. Any
  // other flag is meant for another validator and would change nothing here,
  // so it is refused rather than passed over.
  bool unknown = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "case_sensitive") == 0 ||
        std::strcmp(argv[i], "space_change_sensitive") == 0)
      continue;
    if (!unknown) line << "dakro-validator: unknown arguments:";
    unknown = true;
    line << " " << argv[i];
  }
  if (unknown) {
    line << "\n";
    (void)textio::write_report(textio::standard_error_report(), line.text());
    textio::exit_step(status::judge_error);
  }

  textio::Stream* answer = textio::open_stream(argv[2], "r");
  if (answer == nullptr) judge_error("cannot read the answer file ", argv[2]);

  // The feedback folder is named with its closing separator; one is added
  // where it is not.
  static char name[1024];
  std::size_t folder = 0;
  while (argv[3][folder] != '\0') ++folder;
  bool separated = folder > 0 && (argv[3][folder - 1] == '/' || argv[3][folder - 1] == '\\');
  if (folder + sizeof feedback_file + 1 > sizeof name)
    judge_error("feedback folder name too long: ", argv[3]);
  std::memcpy(name, argv[3], folder);
  if (!separated) name[folder++] = '/';
  std::memcpy(name + folder, feedback_file, sizeof feedback_file);
  textio::Report feedback;
  if (!textio::open_report(name, feedback)) judge_error("cannot write the feedback file ", name);

  // The team's output, as the judge hands it over on standard input, whatever
  // file it is: the judges' tools give the answer file itself to check that
  // it is accepted. One that cannot be used is the team's, as a tested file
  // is for dakro.
  textio::OpenFailure why = textio::OpenFailure::file;
  textio::Stream* output = textio::open_standard_input(&why);
  if (output == nullptr && why == textio::OpenFailure::machine)
    judge_error("the machine could not open the team output");
  if (output == nullptr) {
    line << judges::no_output;
    verdict(feedback, status::wrong_answer);
  }

  judges::Judgement judgement = judges::judge(*answer, *output);
  line << judgement;
  switch (judgement.outcome) {
    case dakro::Outcome::equal:
      verdict(feedback, status::accepted);
    case dakro::Outcome::different:
    case dakro::Outcome::tested_unreadable:
      verdict(feedback, status::wrong_answer);
    case dakro::Outcome::expected_unreadable:
      break;
  }
  judge_error("cannot read the answer file ", argv[2]);
}
