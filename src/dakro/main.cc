// dakro EXPECTED TESTED: compares the first token of two answer files, prints
// the verdict and appends the score to punctaj.txt.
#include "dakro/pause.h"
#include "dakro/run.h"
#include "dakro/token.h"
#include "textio/textio.h"

namespace {

void print(std::string_view text) { textio::write_text(textio::standard_output(), text); }

[[noreturn]] void fail(std::string_view text, int status) {
  print(text);
  textio::exit_step(status);
}

// Ends the run once its record is handed to the score file. A record that
// does not reach the file in full must not pass for a score.
[[noreturn]] void finish(textio::Stream& fp, int status) {
  if (!textio::flush_stream(fp)) fail(dakro::message::no_score_file, dakro::status::no_score_file);
  textio::exit_step(status);
}

// A tested file that cannot be read scores 0, as a missing one does.
[[noreturn]] void no_tested_file(textio::Stream& fp) {
  print(dakro::message::no_tested_file);
  textio::write_text(fp, dakro::record::no_score);
  finish(fp, dakro::status::no_tested_file);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dakro;
  textio::prepare_standard_streams();

  if (argc != 3) {
    print(message::usage);
    pause();
    textio::exit_step(status::usage);
  }

  // The expected answer is tried before the score file is touched, and the
  // score file is opened before the tested file, so that a missing tested file
  // still costs a record of 0.
  textio::Stream* fk = textio::open_stream(argv[1], "r");
  if (fk == nullptr) fail(message::no_expected_file, status::no_expected_file);
  textio::Stream* fp = textio::open_stream(score_file_name, "a");
  if (fp == nullptr) fail(message::no_score_file, status::no_score_file);
  textio::OpenFailure why;
  textio::Stream* ft = textio::open_stream(argv[2], "r", &why);
  // A tested file that the machine could not open is no fault of the
  // contestant: the run records nothing and ends as a run that could not
  // be checked.
  if (ft == nullptr && why == textio::OpenFailure::system)
    fail(message::no_score_file, status::no_score_file);
  if (ft == nullptr) no_tested_file(*fp);

  const TokenComparison tokens(*fk, *ft);
  switch (tokens.outcome()) {
    case TokenComparison::Outcome::expected_unreadable:
      // Nothing to grade against: the score file is left as it is.
      fail(message::no_expected_file, status::no_expected_file);
    case TokenComparison::Outcome::tested_unreadable:
      no_tested_file(*fp);
    case TokenComparison::Outcome::equal:
    case TokenComparison::Outcome::different:
      break;
  }
  if (tokens_equal(tokens)) {
    print(message::equal);
    textio::write_text(*fp, record::full_score);
  } else {
    print(message::different);
    textio::write_text(*fp, record::no_score);
  }
  finish(*fp, status::verdict);
}
