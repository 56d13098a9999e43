// What the Linux start-up leaves for the system file.
#pragma once

namespace sys {

/// The environment the kernel handed over: NAME=value strings, ending with
/// nullptr. Set before main runs.
extern char** environment;

}  // namespace sys
