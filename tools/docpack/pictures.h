#pragma once
// The pictures and the farewell line of a viewer: read from its picture region, stamped into
// a copy of it, and given back as a picture the sources can hold.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/pictureregion.h"
#include "tools/docpack/documentblob.h"
#include "tools/imgpack/imageencoder.h"

using ViewerPictures = RegionContent;

RegionSearch findPictureRegion(const std::vector<uint8_t>& image);
// What the region holds, or nothing when it is damaged.
std::optional<ViewerPictures> readPictures(const uint8_t* region);
// Replaces the region's content; everything outside the region stays. False when the
// pictures do not fit it.
bool stampPictures(std::vector<uint8_t>& image, size_t regionOffset,
                   const ViewerPictures& pictures);
// A packed picture as cells, those it leaves alone unwritten (and those it writes as the clear
// left them); blinking counts the cells whose blink bit the picture sets, which an art file
// keeps and a source cannot hold.
Picture unpackPicture(const std::vector<uint8_t>& packed, int& blinking);
