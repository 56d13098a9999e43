// The scan at the heart of the token comparison, over two blocks side by
// side: in the processor's vector instructions where every processor of the
// target has them, else a machine word at a time. CMake picks the file.
#pragma once

#include <cstddef>

namespace dakro {

/// How many leading bytes of `expected` and `tested` (each `size` bytes
/// long) are the same in both and none of them below 0x21, so none that
/// could end a token, nor a CR or a Ctrl-Z (every such byte is below it).
std::size_t same_bytes_within_tokens(const unsigned char* expected, const unsigned char* tested,
                                     std::size_t size);

}  // namespace dakro
