// dakro EXPECTED TESTED: compares the first token of two answer files, prints
// the verdict and appends the score to punctaj.txt.
#include "dakro/endings.h"
#include "dakro/pause.h"
#include "dakro/token.h"
#include "textio/textio.h"

namespace {

using dakro::Ending;
namespace ending = dakro::ending;

// Prints the ending's message, hands its record to the score file when the
// run has one open, and ends with its status. A record that does not reach
// the file in full must not pass for a score.
[[noreturn]] void end(const Ending& how, textio::Stream* score = nullptr) {
  textio::Stream& console = textio::standard_output();
  textio::write_text(console, how.message);
  if (score != nullptr && !how.record.empty()) {
    textio::write_text(*score, how.record);
    if (!textio::finish_stream(*score)) end(ending::no_score_file);
  }
  textio::exit_step(how.status);
}

// What the machine could not do is no fault of the contestant: the run
// records nothing and ends as a run that could not be checked, leaving no
// score file that it made itself.
[[noreturn]] void end_unchecked(textio::Stream& score) {
  textio::abandon_stream(score);
  end(ending::no_score_file);
}

const Ending& ending_of(dakro::Outcome outcome) {
  switch (outcome) {
    case dakro::Outcome::equal:
      return ending::full_score;
    case dakro::Outcome::different:
      return ending::no_score;
    case dakro::Outcome::expected_unreadable:
      // Nothing to grade against: the score file is left as it is.
      return ending::no_expected_file;
    case dakro::Outcome::tested_unreadable:
      break;
  }
  return ending::no_tested_file;
}

}  // namespace

int main(int argc, char** argv) {
  textio::prepare_standard_streams();
  if (argc != 3) {
    textio::write_text(textio::standard_output(), ending::usage.message);
    dakro::pause();
    textio::exit_step(ending::usage.status);
  }

  // The expected answer is tried before the score file is touched, and the
  // score file is opened before the tested file, so that a missing tested file
  // still costs a record of 0.
  textio::Stream* expected = textio::open_stream(argv[1], "r");
  if (expected == nullptr) end(ending::no_expected_file);
  textio::Stream* score = textio::open_stream(dakro::score_file_name, "a");
  if (score == nullptr) end(ending::no_score_file);
  textio::OpenFailure why = textio::OpenFailure::file;
  textio::Stream* tested = textio::open_stream(argv[2], "r", &why);
  if (tested == nullptr && why == textio::OpenFailure::machine) end_unchecked(*score);
  if (tested == nullptr) end(ending::no_tested_file, score);
  dakro::Outcome outcome = dakro::compare_tokens(*expected, *tested);
  if (outcome == dakro::Outcome::tested_unreadable && textio::failed_for_want_of_resources(*tested))
    end_unchecked(*score);
  end(ending_of(outcome), score);
}
