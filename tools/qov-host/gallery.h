#pragma once
// The gallery: every built deliverable on the test card, with its defaults and
// with a few "3D Output Type" layouts, as PNGs and one contact sheet.

#include <cstdint>

#include "tools/qov-host/options.h"

namespace qovhost {

// Frames of the moving test card each render runs by default: enough for the
// film strip to fill its cells and the time scratches to gather a history, so
// that every tile shows its effect rather than its start-up.
inline constexpr uint64_t kGalleryFrames = 48;

// Each render runs as a child process of this tool, so a plug-in that crashes
// costs only its own tiles. Answers the exit status: 0 when every render
// succeeded.
int runGallery(const Options& options);

}  // namespace qovhost
