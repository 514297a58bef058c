// Real JPEG images for the tests: the files of tests/data, and the variants cameras send.
#pragma once

#include <cstdint>

#include "support/TestFrames.h"

// A file of tests/data, whole; empty when it cannot be read.
Bytes ReadTestImage(const char* pszName);

// The photo with an EXIF block right after its FF D8 that carries a complete smaller JPEG
// image, as cameras store their previews.
Bytes WithExifThumbnail(const Bytes& photo, const Bytes& thumbnail);

// The photo with an EXIF block right after its FF D8 whose one tag is the orientation (274),
// nOrientation: 1 upright, 2 to 8 the flips and quarter turns that draw it upright. The block's
// numbers are big-endian ("MM") unless bLittleEndian ("II").
Bytes WithExifOrientation(const Bytes& photo, std::uint16_t nOrientation,
                          bool bLittleEndian = false);

// The photo with an application segment right after its FF D8 that holds nNumber: a different
// image for each number, which decodes as the photo.
Bytes WithNumber(const Bytes& photo, std::uint32_t nNumber);
