#pragma once
// What one command line asks the tool to do.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qovhost {

struct FrameSize {
  uint32_t width;
  uint32_t height;
};

struct Options {
  std::string plugin;  // a path, or a name looked up in pluginDir; empty: no plug-in
  bool info = false;
  bool gallery = false;
  std::string galleryDir;
  std::string pluginDir;
  std::string input;                  // empty: the test card; "-": raw frames on standard input; else a PNG
  std::string output;                 // "-": raw frames on standard output; else a PNG
  bool keepAlpha = false;             // the PNG keeps the plug-in's alpha instead of being opaque
  std::vector<std::string> settings;  // "name=value" or "index=value"
  uint32_t bytesPerPixel = 4;
  bool copy = false;  // processFrameCopy (code 14) instead of processFrame (code 3)
  std::optional<uint64_t> frames;
  std::optional<FrameSize> size;
  bool quiet = false;
};

// The folder this executable lives in.
std::string programFolder();

// build/<dir>/plugins and build/<dir>/gallery, beside the tool's own folder.
std::string defaultPluginDir();
std::string defaultGalleryDir();

// "there is no plug-in folder FOLDER; build the plug-ins, or give --plugin-dir"
// when nothing, or no folder, is at `folder`. Empty when a folder is there, or
// when it cannot be looked at: reading it then says why.
std::string missingPluginFolder(const std::string& folder);

}  // namespace qovhost
