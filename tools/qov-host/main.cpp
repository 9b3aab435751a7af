// qov-host: a FreeFrame 1.0 host on the command line. Runs one plug-in on
// stills or raw video frames, prints what a plug-in tells its host, and renders
// the gallery.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "tools/qov-host/gallery.h"
#include "tools/qov-host/options.h"
#include "tools/qov-host/run.h"

namespace qovhost {

std::string programFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::string defaultPluginDir() {
  return (std::filesystem::path(programFolder()) / ".." / "plugins").lexically_normal().string();
}

std::string defaultGalleryDir() {
  return (std::filesystem::path(programFolder()) / ".." / "gallery").lexically_normal().string();
}

namespace {

constexpr const char* kUsage = R"(usage:
  qov-host PLUGIN [options]     run a plug-in on frames
  qov-host --info PLUGIN [--set NAME=VALUE ...]
                                its identity, capabilities and parameters (as
                                after the settings) and the layouts by name
  qov-host --gallery [FOLDER]   every built deliverable on the test card, as PNGs
                                and contact-sheet.png (default FOLDER: %s)
  qov-host [options]            no plug-in: frames pass through unchanged (writes
                                the test card, turns a PNG into raw frames and back)

PLUGIN is the path of a .so, or the name of one in the plug-in folder.

  -i, --input FILE.png | -   a PNG still, or - for raw frames on standard input
                             (default: the embedded stereo test card, which
                             moves from frame to frame)
  -o, --output FILE.png | -  a PNG of the last frame, opaque as a host shows it,
                             or - for every frame, raw, on standard output (raw
                             frames keep the alpha the plug-in left)
  --keep-alpha               the PNG keeps the alpha the plug-in left (32-bit
                             frames): a viewer shows its background through
                             where that is below 255
  --size WIDTHxHEIGHT        the test card's size (default 960x540), or the size
                             of raw input frames (required for them); each side
                             at most %u, as for PNG input
  --bits 24|32               BGR or BGRA frames (default 32)
  --set NAME=VALUE           a parameter, by name or by index, before the first
                             frame; repeatable. VALUE is from 0 to 1, or a layout
                             name for "3D Input Type" and "3D Output Type"
                             (--set "FX Amount=0.5" --set "3D Output Type=red-cyan")
  --copy                     processFrameCopy (code 14) instead of processFrame
                             in place (code 3)
  --frames N                 frames to run: the test card's first N, or a still
                             fed N times (default 1, gallery %llu); raw input
                             stops after N (default: all)
  --plugin-dir FOLDER        where names and the gallery find plug-ins
                             (default: %s)
  --quiet                    no progress lines

Exit status: 0 done, 1 the run failed, 2 the command line is wrong (including a
plug-in name the plug-in folder does not hold, a parameter or layout name the
plug-in does not have, and a bit depth or processFrameCopy that the plug-in
says it does not support).
)";

void printUsage(std::FILE* to) {
  std::fprintf(to, kUsage, defaultGalleryDir().c_str(), static_cast<unsigned>(kMaxSide),
               static_cast<unsigned long long>(kGalleryFrames), defaultPluginDir().c_str());
}

uint64_t parseCount(const std::string& option, const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError(option + " wants a whole number, not \"" + text + "\"");
  }
  return std::stoull(text);
}

FrameSize parseSize(const std::string& text) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) throw UsageError("--size wants WIDTHxHEIGHT, not \"" + text + "\"");
  const uint64_t w = parseCount("--size", text.substr(0, x));
  const uint64_t h = parseCount("--size", text.substr(x + 1));
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    throw UsageError("--size " + text + " is out of range: each side is from 1 to " + std::to_string(kMaxSide));
  }
  return {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

bool endsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return tail == ".png";
}

// Everything that can be found wrong without opening a file.
void check(const Options& o) {
  if (o.frames && *o.frames == 0) throw UsageError("--frames must be at least 1");
  if (o.info && o.plugin.empty()) throw UsageError("--info needs a plug-in");
  if (o.gallery && !o.plugin.empty()) throw UsageError("--gallery takes no plug-in; it renders every one");
  if (o.keepAlpha && (o.info || o.gallery)) {
    throw UsageError(std::string("--keep-alpha applies to -o FILE.png, not to ") + (o.info ? "--info" : "--gallery"));
  }
  if (o.info || o.gallery) return;
  if (o.plugin.empty() && !o.settings.empty()) throw UsageError("--set needs a plug-in");
  if (o.plugin.empty() && o.copy) throw UsageError("--copy needs a plug-in");
  const bool rawIn = o.input == "-";
  const bool rawOut = o.output == "-";
  if (o.output.empty()) throw UsageError("no output: give -o FILE.png, or -o - for raw frames");
  if (!rawOut && !endsWithPng(o.output)) {
    throw UsageError("output " + o.output + " is neither a .png file nor - (raw frames)");
  }
  if (rawOut && o.keepAlpha) {
    throw UsageError("--keep-alpha applies to -o FILE.png; raw frames keep their alpha anyway");
  }
  if (rawOut && ::isatty(1)) throw UsageError("will not write raw frames to a terminal; redirect or pipe them");
  if (rawIn && !o.size) throw UsageError("raw input needs --size WIDTHxHEIGHT");
  if (!rawIn && !o.input.empty() && o.size) {
    throw UsageError("--size applies to the test card and to raw input, not to " + o.input);
  }
}

// An unquoted `--set FX Amount=0.5` arrives as "FX" and then words that would
// read as a plug-in: the words up to the first with a "=" are the rest of it.
void refuseSplitSetting(const std::string& taken, int argc, char** argv, int next) {
  std::string rest;
  for (int j = next; j < argc && argv[j][0] != '-'; ++j) {
    if (!rest.empty()) rest += ' ';
    rest += argv[j];
    if (std::strchr(argv[j], '=') != nullptr) {
      throw UsageError("--set took \"" + taken + "\" and \"" + rest +
                       "\" came apart: a setting with spaces needs quotes, as in --set \"" + taken + " " + rest + "\"");
    }
  }
}

Options parse(int argc, char** argv) {
  Options o;
  o.pluginDir = defaultPluginDir();
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " wants a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--gallery") {
      o.gallery = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') o.galleryDir = argv[++i];
    } else if (arg == "-i" || arg == "--input") {
      o.input = value();
    } else if (arg == "-o" || arg == "--output") {
      o.output = value();
    } else if (arg == "--size") {
      o.size = parseSize(value());
    } else if (arg == "--bits") {
      const std::string bits = value();
      if (bits != "24" && bits != "32") throw UsageError("--bits is 24 or 32, not " + bits);
      o.bytesPerPixel = bits == "24" ? 3 : 4;
    } else if (arg == "--set") {
      o.settings.push_back(value());
      if (o.settings.back().find('=') == std::string::npos) refuseSplitSetting(o.settings.back(), argc, argv, i + 1);
    } else if (arg == "--copy") {
      o.copy = true;
    } else if (arg == "--frames") {
      o.frames = parseCount(arg, value());
    } else if (arg == "--plugin-dir") {
      o.pluginDir = value();
    } else if (arg == "--keep-alpha") {
      o.keepAlpha = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (o.plugin.empty()) {
      o.plugin = arg;
    } else {
      throw UsageError("one plug-in at a time: " + o.plugin + " and " + arg);
    }
  }
  if (help) {
    printUsage(stdout);
    std::exit(0);
  }
  check(o);
  return o;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    printUsage(stderr);
    return 2;
  }
  const Options options = parse(argc, argv);
  if (options.gallery) return runGallery(options);
  if (options.info) {
    const Plugin plugin(resolvePlugin(options.plugin, options.pluginDir));
    printInfo(plugin, resolveSettings(plugin, options.settings), std::cout);
    std::cout.flush();
    return 0;
  }
  runFrames(options);
  return 0;
}

}  // namespace
}  // namespace qovhost

int main(int argc, char** argv) {
  // A reader that goes away shows up as a write error, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return qovhost::run(argc, argv);
  } catch (const qovhost::Unsupported& e) {
    std::fprintf(stderr, "qov-host: %s\n", e.what());
    return 2;
  } catch (const qovhost::UsageError& e) {
    std::fprintf(stderr, "qov-host: %s\nqov-host --help tells more.\n", e.what());
    return 2;
  } catch (const qovhost::Error& e) {
    std::fprintf(stderr, "qov-host: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "qov-host: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qov-host: %s\n", e.what());
    return 1;
  }
}
