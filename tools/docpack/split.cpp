#include "tools/docpack/split.h"

#include <algorithm>

#include "tools/docpack/documentblob.h"

namespace {

constexpr size_t shortLine = 60;  // a line this long or shorter, alone, may be a heading

bool isRule(const std::string& line) {
    return line.size() >= 3 && (line.find_first_not_of('=') == std::string::npos ||
                                line.find_first_not_of('-') == std::string::npos);
}

// Where the heading begins whose blank line ends just before at: a short line alone between
// empty lines, or a line and the rule under it; at itself where no heading ends there.
size_t headingBefore(const std::vector<std::string>& lines, size_t at) {
    if (at < 3 || !lines[at - 1].empty()) return at;
    const std::string& above = lines[at - 2];
    if (isRule(above) && !lines[at - 3].empty()) return at - 3;
    if (!above.empty() && above.size() <= shortLine && lines[at - 3].empty()) return at - 2;
    return at;
}

}  // namespace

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
                    // A heading goes with what it heads.
                    const size_t heading = headingBefore(lines, at);
                    end = heading > start ? heading : at;
                    break;
                }
        }
        parts.emplace_back(lines.begin() + static_cast<ptrdiff_t>(start),
                           lines.begin() + static_cast<ptrdiff_t>(end));
        start = end;
    }
    return parts;
}
