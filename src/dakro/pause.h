// The wait after the usage text, so a person who started the checker by hand
// can read it.
#pragma once

namespace dakro {

/// Runs "pause" through the command interpreter that COMSPEC names. Without
/// one, waits for a key when standard input is a terminal and goes straight on
/// otherwise, so a script never hangs. Every outcome is ignored.
void pause();

}  // namespace dakro
