#pragma once
// The gallery: every built deliverable on the test card, with its defaults and
// with a few "3D Output Type" layouts, as PNGs and one contact sheet.

#include "tools/qov-host/options.h"

namespace qovhost {

// Each render runs as a child process of this tool, so a plug-in that crashes
// costs only its own tiles. Answers the exit status: 0 when every render
// succeeded.
int runGallery(const Options& options);

}  // namespace qovhost
