// Fuzz target: any bytes as the base viewer docpack opens, or the viewer it extracts from. It
// must say what is wrong, never crash nor take memory by what a count in the file claims.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/documentregion.h"
#include "tools/docpack/documentblob.h"
#include "tools/docpack/viewerimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    const std::optional<ViewerImage> viewer =
        openViewer(std::vector<uint8_t>(data, data + size), problem);
    if (!viewer) {
        if (problem.empty()) std::abort();
        return 0;
    }
    if (viewer->documentRegion + documentRegionSize > viewer->bytes.size()) std::abort();
    readBlob(viewer->bytes.data() + viewer->documentRegion, documentRegionSize);
    // As docpack stamps a base: its signature looked for, its version texts written.
    ViewerImage base = *viewer;
    carriesSignature(base);
    stampVersionTexts(base, "A title \xC3\xA9", "An author");
    if (base.bytes.size() != viewer->bytes.size()) std::abort();
    viewerFile(*viewer, {"title", "text", "pl"});
    return 0;
}
