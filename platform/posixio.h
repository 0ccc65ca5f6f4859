#pragma once
// Writing to a descriptor, whatever it does: short writes, interruptions, a descriptor that
// someone left non-blocking.

#include <cstddef>

// Writes all of the bytes; false when the descriptor failed (the rest is not written).
bool writeAll(int fd, const void* bytes, size_t length);
