// dakro-cms INPUT CORRECT-OUTPUT USER-OUTPUT: dakro's verdict as a checker of
// a CMS task: the outcome on standard output, the contestant's message on
// standard error.
#include "judges/judgement.h"
#include "textio/textio.h"

namespace {

// Any status but 0 is an evaluation failure: the test is not scored.
constexpr int evaluation_failure = 1;

// The reason of a failure, kept off the stack.
judges::Message line;

[[noreturn]] void evaluation_failed(std::string_view reason) {
  line << "dakro-cms: " << reason << "\n";
  (void)textio::write_report(textio::standard_error_report(), line.text());
  textio::exit_step(evaluation_failure);
}

// The contestant sees the standard error's first line: the stock messages
// tell nothing of the expected answer.
[[noreturn]] void outcome(bool correct) {
  using namespace std::string_view_literals;
  if (!textio::write_report(textio::standard_output_report(), correct ? "1.0\n"sv : "0.0\n"sv))
    evaluation_failed("cannot write the outcome");
  (void)textio::write_report(textio::standard_error_report(),
                             correct ? "translate:success\n"sv : "translate:wrong\n"sv);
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
  if (output == nullptr) outcome(false);
  dakro::Outcome found = judges::judge(*answer, *output).outcome;
  if (found == dakro::Outcome::expected_unreadable) evaluation_failed(judges::no_answer);
  outcome(found == dakro::Outcome::equal);
}
