#pragma once
// The two single-plug-in jobs: --info, and running frames.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/qov-host/options.h"
#include "tools/qov-host/plugin.h"

namespace qovhost {

// The shortest decimal text that reads back as the same float.
std::string shortestText(float value);

// A path as given, or for a name (a word with neither "/" nor ".so")
// <pluginDir>/<name>.so, whatever the current folder holds. Throws UsageError naming the folder and what it holds when a
// name is not in it, or saying that there is no such folder, and Error when
// the folder cannot be read. A word with ".so" and no "/" that names nothing
// in the current folder is refused with UsageError, saying what its name
// without ".so" would load; a path with "/" that names nothing, saying what
// is there: the path with ".so", or what its folder holds.
std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginDir);

struct Setting {
  uint32_t index;
  float value;
};

// `text` without the spaces at either end.
std::string trimmed(const std::string& text);

// A setting's VALUE for the parameter so named: a number, or for the two
// layout parameters a layout's name; nullopt for any other text. The range
// is not checked here.
std::optional<float> settingValue(const std::string& parameterName, const std::string& text);

// "NAME=VALUE" or "INDEX=VALUE" for this plug-in. VALUE is a number from 0 to
// 1 or, for the two layout parameters, a layout's name. Throws UsageError.
std::vector<Setting> resolveSettings(const Plugin& plugin, const std::vector<std::string>& settings);

// Identity, capabilities, parameters as an instance shows them after
// `settings`, and the layouts by name.
void printInfo(const Plugin& plugin, const std::vector<Setting>& settings, std::ostream& out);

// Runs the frames the options ask for. Checks everything it can before the
// first frame; a PNG is written only when every frame succeeded. Throws Error
// on any failure.
void runFrames(const Options& options);

}  // namespace qovhost
