// Pausing after the usage text.
#include "dakro/pause.h"

#include "sys/sys.h"
#include "textio/textio.h"

namespace dakro {

void pause() {
  const char* interpreter = sys::environment_variable("COMSPEC");
  if (interpreter != nullptr) {
    // The usage text must stand before anything the interpreter writes.
    textio::flush_standard_streams();
    textio::fill_closed_standard_handles();
    const char* const args[] = {interpreter, "/c", "pause", nullptr};
    sys::run_and_wait(interpreter, args);
    return;
  }
  if (!sys::input_is_terminal()) return;
  textio::Stream& console = textio::standard_output();
  textio::write_text(console, "Press any key to continue . . . ");
  textio::flush_standard_streams();
  sys::wait_for_key();
  textio::write_text(console, "\n");
}

}  // namespace dakro
