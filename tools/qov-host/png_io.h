#pragma once
// PNG stills through libpng, and files that appear whole or not at all.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qov-host/image.h"

namespace qovhost {

// Far more than a PNG of kMaxSide x kMaxSide pixels needs, stored without
// compression at 16-bit RGBA (2 GiB): a file or stream that goes on past it is
// no picture the tool can read.
inline constexpr uint64_t kMaxPngBytes = uint64_t{1} << 32;

// Any PNG (grey, palette, 16-bit, interlaced, with or without alpha) as BGRA
// (bytesPerPixel 4; opaque where the file has no alpha) or BGR (3; alpha
// dropped). The file is read as it is decoded, after its first eight bytes
// have shown the PNG signature; ancillary chunks other than tRNS are passed
// over, neither inflated nor kept, and image data that goes on past the last
// row is left unread. Throws Error naming the file for a missing or
// malformed file, for one of more than kMaxPngBytes, and for one that
// declares a side above kMaxSide, before allocating its pixels, and with its
// size for pixels whose memory cannot be had.
Image readPng(const std::string& path, uint32_t bytesPerPixel);

// An 8-bit RGBA (4-byte pixels) or RGB (3-byte) PNG.
std::vector<uint8_t> encodePng(const Image& image);

// A frame as a host shows it: an RGB PNG of its colour bytes as they are, so
// that alpha a plug-in leaves below 255 lets no viewer's background through.
std::vector<uint8_t> encodeOpaquePng(const Image& frame);

// Creates and removes the temporary file writeFileWhole would write, so that
// a missing or read-only folder shows before any work is done.
void checkWritable(const std::string& path);

// Writes through a temporary file in the same folder and renames it, so that
// a failure leaves nothing behind. A device or a pipe is written in place: a
// rename would replace it rather than write to it. Throws Error with the
// system's reason.
void writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);

// writeFileWhole of the PNG of `frame`, opaque (encodeOpaquePng) or with its
// alpha (encodePng). Throws Error naming the file and the frame's size where
// the memory to encode it cannot be had.
void writePng(const std::string& path, const Image& frame, bool keepAlpha);

}  // namespace qovhost
