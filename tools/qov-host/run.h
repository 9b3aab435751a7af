#pragma once
// The two single-plug-in jobs: --info, and running frames.

#include <iosfwd>
#include <string>

#include "tools/qov-host/options.h"
#include "tools/qov-host/plugin.h"

namespace qovhost {

// The shortest decimal text that reads back as the same float.
std::string shortestText(float value);

// A path as given, or else <pluginDir>/<name> or <pluginDir>/<name>.so.
std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginDir);

void printInfo(const Plugin& plugin, std::ostream& out);

// Runs the frames the options ask for. Checks everything it can before the
// first output byte; a PNG is written only when every frame succeeded. Throws
// Error on any failure.
void runFrames(const Options& options);

}  // namespace qovhost
