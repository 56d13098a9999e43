// What the Windows start-up asks of the system file before main runs.
#pragma once

namespace sys {

/// Takes the console control events (Ctrl-C, Ctrl-Break, the console
/// closed) for the run: one that comes before the record has begun to go out
/// ends the run with 253 and no record, giving back the console input mode
/// that the key wait took; one that comes later lets the run end with its
/// record.
void handle_interrupts();

}  // namespace sys
