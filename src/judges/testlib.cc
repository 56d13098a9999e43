// dakro-testlib INPUT OUTPUT ANSWER [RESULT-FILE [-appes]]: dakro's verdict as
// a testlib-style checker, for judges that run such checkers.
#include <cstring>

#include "judges/judgement.h"
#include "textio/textio.h"

namespace {

/// The exit statuses and message prefixes of a testlib-style checker.
namespace status {
inline constexpr int ok = 0;
inline constexpr int wrong_answer = 1;
inline constexpr int presentation_error = 2;  // the output is missing or cannot be used
inline constexpr int fail = 3;                // the checker could not judge
}  // namespace status

/// One way the checker ends, as testlib-style judges read it.
struct Ending {
  int status;
  std::string_view prefix;  // before the message on standard error
  std::string_view xml;     // the outcome attribute of the XML result
};

constexpr Ending ok{status::ok, "ok ", "accepted"};
constexpr Ending wrong_answer{status::wrong_answer, "wrong answer ", "wrong-answer"};
constexpr Ending presentation_error{status::presentation_error, "wrong output format ",
                                    "presentation-error"};
constexpr Ending fail{status::fail, "FAIL ", "fail"};

constexpr std::string_view usage =
    "Program must be run with the following arguments: "
    "<input-file> <output-file> <answer-file> [<report-file> [<-appes>]]";

const char* result_file = nullptr;
bool appes = false;

// The run's message, without its prefix, and what goes out: the message
// after its prefix as a line, the message alone, or its XML form. Neither grows with what the
// files hold, and neither lives on the stack.
judges::Message message;
judges::Message report;

// testlib's XML form. The quotes of a quoted byte stay, and every byte of a
// message is printable ASCII already.
void as_xml(const Ending& ending) {
  report << "<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = \"" << ending.xml
         << "\">";
  for (char c : message.text()) {
    switch (c) {
      case '&':
        report << "&amp;";
        break;
      case '<':
        report << "&lt;";
        break;
      case '>':
        report << "&gt;";
        break;
      case '"':
        report << "&quot;";
        break;
      default:
        report << std::string_view(&c, 1);
    }
  }
  report << "</result>\n";
}

// The message after its prefix as a line on standard error; or in the
// result file, bare (no prefix, no line end) or in XML, with a line on
// standard error that points to it. A result file that cannot be written is
// a failure of the checker, never a contestant's verdict.
[[noreturn]] void quit(const Ending& ending) {
  using namespace std::string_view_literals;
  textio::Report standard_error = textio::standard_error_report();
  if (result_file == nullptr) {
    report << ending.prefix << message.text() << "\n";
    (void)textio::write_report(standard_error, report.text());
    textio::exit_step(ending.status);
  }
  if (appes)
    as_xml(ending);
  else
    report << message.text();
  textio::Report file;
  if (textio::open_report(result_file, file) && textio::write_report(file, report.text())) {
    (void)textio::write_report(standard_error, appes ? "See file to check exit message\n"sv
                                                     : "\nSee file to check exit message\n"sv);
    textio::exit_step(ending.status);
  }
  (void)textio::write_report(standard_error, "FAIL cannot write the result file\n");
  textio::exit_step(status::fail);
}

[[noreturn]] void quit(const Ending& ending, std::string_view text) {
  message << text;
  quit(ending);
}

}  // namespace

int main(int argc, char** argv) {
  textio::prepare_standard_streams();
  // testlib's options of the test set and group say nothing to this
  // checker, wherever they stand.
  const char* args[6] = {};
  int count = 0;
  for (int i = 0; i < argc; ++i) {
    if ((std::strcmp(argv[i], "--testset") == 0 || std::strcmp(argv[i], "--group") == 0) &&
        i + 1 < argc) {
      ++i;
      continue;
    }
    if (count == 6) quit(fail, usage);
    args[count++] = argv[i];
  }
  if (count < 4) quit(fail, usage);
  if (count == 6) {
    if (std::strcmp(args[5], "-appes") != 0 && std::strcmp(args[5], "-APPES") != 0)
      quit(fail, usage);
    appes = true;
  }
  if (count >= 5) result_file = args[4];

  // The answer first, as dakro tries it first: without it no verdict can be
  // told, whatever the output holds. The input says nothing to the verdict
  // and is not opened.
  textio::OpenFailure why = textio::OpenFailure::file;
  textio::Stream* answer = textio::open_stream(args[3], "r");
  if (answer == nullptr) quit(fail, judges::no_answer);
  textio::Stream* output = textio::open_stream(args[2], "r", &why);
  if (output == nullptr && why == textio::OpenFailure::machine)
    quit(fail, "the machine could not open the output");
  if (output == nullptr) quit(presentation_error, judges::no_output);

  judges::Judgement judgement = judges::judge(*answer, *output);
  message << judgement;
  switch (judgement.outcome) {
    case dakro::Outcome::equal:
      quit(ok);
    case dakro::Outcome::different:
      quit(wrong_answer);
    case dakro::Outcome::expected_unreadable:
      quit(fail);
    case dakro::Outcome::tested_unreadable:
      break;
  }
  quit(presentation_error);
}
