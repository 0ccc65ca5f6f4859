// Fuzz target: any bytes as the document region of a viewer that docpack --extract reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/docpack/textconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ReadDocument document = readBlob(data, size);
    if (document.lines) {
        for (const std::string& line : *document.lines)
            if (line.find('\0') != std::string::npos) std::abort();
        linesAsUtf8(*document.lines, CodePage::cp437);
    } else if (document.problem.empty()) {
        std::abort();
    }
    return 0;
}
