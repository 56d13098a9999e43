// dakro-cms INPUT CORRECT-OUTPUT USER-OUTPUT: dakro's verdict as a checker of
// a CMS task: the outcome on standard output, the contestant's message and
// the jury's on standard error.
#include "judges/judgement.h"
#include "textio/textio.h"

namespace {

// Any status but 0 is an evaluation failure: the test is not scored.
constexpr int evaluation_failure = 1;

// The reason of a failure, and the lines of an outcome's messages, kept off
// the stack.
judges::Message line;
judges::Message messages;

[[noreturn]] void evaluation_failed(std::string_view reason) {
  line << "dakro-cms: " << reason << "\n";
  (void)textio::write_report(textio::standard_error_report(), line.text());
  textio::exit_step(evaluation_failure);
}

// The contestant sees the standard error's first line: the stock messages
// tell nothing of the expected answer. A later line that starts with
// ADMIN_MESSAGE: is shown to the contest's administrators alone, and holds
// the jury's message.
template <typename Told>
[[noreturn]] void outcome(bool correct, const Told& told) {
  using namespace std::string_view_literals;
  if (!textio::write_report(textio::standard_output_report(), correct ? "1.0\n"sv : "0.0\n"sv))
    evaluation_failed("cannot write the outcome");
  messages << (correct ? "translate:success\n"sv : "translate:wrong\n"sv) << "ADMIN_MESSAGE: ";
  messages << told << "\n";
  (void)textio::write_report(textio::standard_error_report(), messages.text());
  textio::exit_step(0);
}

}  // namespace

int main(int argc, char** argv) {
  textio::prepare_standard_streams();
  if (argc != 4) evaluation_failed("usage: dakro-cms input correct_output user_output");
  textio::Stream* answer = textio::open_stream(argv[2], "r");
  if (answer == nullptr) evaluation_failed(judges::no_answer);
  textio::OpenFailure why = textio::OpenFailure::file;
  textio::Stream* output = textio::open_stream(argv[3], "r", &why);
  if (output == nullptr && why == textio::OpenFailure::machine)
    evaluation_failed("the machine could not open the user output");
  if (output == nullptr) outcome(false, judges::no_output);
  judges::Judgement judgement = judges::judge(*answer, *output);
  if (judgement.outcome == dakro::Outcome::expected_unreadable)
    evaluation_failed(judges::no_answer);
  outcome(judgement.outcome == dakro::Outcome::equal, judgement);
}
