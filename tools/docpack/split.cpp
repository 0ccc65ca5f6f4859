#include "tools/docpack/split.h"

#include "tools/docpack/documentblob.h"

std::vector<std::vector<std::string>> splitLines(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> parts;
    size_t start = 0;
    while (start < lines.size() || parts.empty()) {
        size_t end = start, bytes = blobSize({});
        while (end < lines.size() && bytes + lines[end].size() + 5 <= maxBlobSize)
            bytes += lines[end++].size() + 5;
        if (end < lines.size()) {
            for (size_t at = end; at > start && end - at <= (end - start) / 4; --at)
                if (lines[at - 1].empty()) {
                    end = at;
                    break;
                }
        }
        parts.emplace_back(lines.begin() + static_cast<ptrdiff_t>(start),
                           lines.begin() + static_cast<ptrdiff_t>(end));
        start = end;
    }
    return parts;
}
