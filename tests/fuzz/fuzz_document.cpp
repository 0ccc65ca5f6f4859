// Fuzz target: any bytes as a document text. What the converter accepts must survive the
// trip through a blob and the blob reader unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/docpack/textconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ConvertOptions options;
    // The first byte picks the options by its low three bits and the rest is the text, so the same
    // text can be tried under each setting.
    options.cp437 = (data[0] & 1) != 0;
    // Wrapping, when on, is at 20 to 80 columns: a first byte of 2 gives 22, one of 182 gives 80.
    // Zero means no wrapping, and the line check below then falls back to maxLineLength.
    options.wrapWidth = (data[0] & 2) != 0 ? 20 + data[0] % 61 : 0;
    options.strict = (data[0] & 4) != 0;
    const ConvertedDocument document =
        convertText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), options);
    if (document.problemCount > 0) {
        // The list may hold fewer problems than were counted, but at most one entry beyond
        // problemsKept.
        if (document.problems.empty() || document.problems.size() > problemsKept + 1 ||
            document.problems.size() > document.problemCount)
            std::abort();
        for (const DocumentProblem& problem : document.problems)
            if (problem.line < 1 || problem.col < 1) std::abort();
        return 0;
    }
    for (const std::string& line : document.lines)
        if (line.size() > (options.wrapWidth > 0 ? options.wrapWidth : maxLineLength) ||
            line.find('\0') != std::string::npos)
            std::abort();
    if (blobSize(document.lines) > maxBlobSize) std::abort();
    const std::vector<uint8_t> blob = buildBlob(document.lines);
    const ReadDocument back = readBlob(blob.data(), blob.size());
    if (!back.lines || *back.lines != document.lines) std::abort();
    return 0;
}
