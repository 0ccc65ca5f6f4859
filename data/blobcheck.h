#pragma once
// The rules a DocumentBlob must keep to be read safely: the viewer checks its own document
// with them at start-up, and docpack checks any viewer it reads.

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the blob at blob (size bytes readable) keeps the rules, else what it breaks:
// a line count that is not negative, a line table and every text inside the first 65,536
// bytes, every text ended by a NUL within 80 characters.
std::string blobFault(const uint8_t* blob, size_t size);
