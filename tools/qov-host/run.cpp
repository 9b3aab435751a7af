#include "tools/qov-host/run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>

#include "tools/qov-host/png_io.h"
#include "tools/qov-host/test_card.h"

namespace qovhost {
namespace {

const char* yesNo(uint32_t answer) { return answer != 0 ? "yes" : "no"; }

struct Setting {
  uint32_t index;
  float value;
};

std::vector<Setting> parseSettings(const Plugin& plugin, const std::vector<std::string>& settings) {
  std::vector<Setting> out;
  for (const std::string& s : settings) {
    const std::size_t eq = s.rfind('=');
    if (eq == std::string::npos) throw Error("--set \"" + s + "\": expected NAME=VALUE or INDEX=VALUE");
    const std::string valueText = s.substr(eq + 1);
    const char* begin = valueText.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (valueText.empty() || end != begin + valueText.size() || errno == ERANGE) {
      throw Error("--set \"" + s + "\": \"" + valueText + "\" is not a number");
    }
    out.push_back({plugin.parameterIndex(s.substr(0, eq)), value});
  }
  return out;
}

std::size_t readFull(int fd, uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(std::string("cannot read standard input: ") + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void writeFull(int fd, const uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
}

bool endsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return tail == ".png";
}

// One line on standard error, rewritten in place, once more than one frame
// has gone through.
class Progress {
 public:
  Progress(bool quiet, std::string label, uint64_t total) : quiet_(quiet), label_(std::move(label)), total_(total) {}
  ~Progress() {
    if (shown_) std::fputc('\n', stderr);
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void frameDone(uint64_t count, bool last) {
    if (quiet_ || count < 2 || count == lastCount_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && shown_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
    lastShown_ = now;
    lastCount_ = count;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\rqov-host: %s frame %llu", label_.c_str(), static_cast<unsigned long long>(count));
    if (total_ != 0) std::fprintf(stderr, "/%llu", static_cast<unsigned long long>(total_));
    std::fprintf(stderr, ", %.1f fps", seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
    std::fflush(stderr);
  }

 private:
  bool quiet_;
  std::string label_;
  uint64_t total_;  // 0: not known
  bool shown_ = false;
  uint64_t lastCount_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace

std::string shortestText(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(nameOrPath, ec) || nameOrPath.find('/') != std::string::npos) return nameOrPath;
  for (const std::string& candidate : {nameOrPath, nameOrPath + ".so"}) {
    const fs::path p = fs::path(pluginDir) / candidate;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return nameOrPath;
}

void printInfo(const Plugin& plugin, std::ostream& out) {
  const shell::PlugInfoStruct info = plugin.info();
  out << "file: " << plugin.path() << '\n';
  out << "name: " << plugin.name() << '\n';
  out << "unique id: " << plugin.uniqueId() << '\n';
  out << "FreeFrame API: " << info.apiMajorVersion << '.' << info.apiMinorVersion << '\n';
  out << "type: " << info.pluginType << (info.pluginType == 0 ? " (effect)" : " (source)") << '\n';
  if (const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo()) {
    out << "version: " << ext->pluginMajorVersion << '.' << ext->pluginMinorVersion << '\n';
    out << "description: " << (ext->description != nullptr ? ext->description : "") << '\n';
    out << "about: " << (ext->about != nullptr ? ext->about : "") << '\n';
  } else {
    out << "version: (no extended info)\n";
  }

  const auto caps = plugin.capabilities();
  out << "capabilities:";
  for (uint32_t c : caps) out << ' ' << c;
  out << '\n';
  out << "  16-bit video: " << yesNo(caps[0]) << "\n  24-bit video: " << yesNo(caps[1])
      << "\n  32-bit video: " << yesNo(caps[2]) << "\n  processFrameCopy: " << yesNo(caps[3])
      << "\n  input frames: " << caps[10] << " to " << caps[11] << "\n  copy or in place: " << caps[15]
      << (caps[15] == 3 ? " (either)" : "") << '\n';

  // Display texts belong to an instance; a small one is enough.
  std::unique_ptr<Instance> instance;
  for (uint32_t bpp : {4u, 3u}) {
    try {
      instance = std::make_unique<Instance>(plugin, 64, 64, bpp);
      break;
    } catch (const Error&) {
    }
  }
  const std::vector<ParameterInfo> params = plugin.parameters();
  out << "parameters: " << params.size() << '\n';
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ParameterInfo& p = params[i];
    out << "  [" << i << "] \"" << p.name << "\" default " << shortestText(p.defaultValue) << " display \""
        << (instance ? instance->display(static_cast<uint32_t>(i)) : std::string("?")) << "\" type " << p.type << '\n';
  }
  if (!instance) out << "(display texts unknown: the plug-in refused a 64 x 64 instance)\n";
}

void runFrames(const Options& options) {
  const uint32_t bpp = options.bytesPerPixel;
  const bool rawIn = options.input == "-";
  const bool rawOut = options.output == "-";
  if (options.output.empty()) throw Error("no output: give -o FILE.png, or -o - for raw frames");
  if (!rawOut && !endsWithPng(options.output)) {
    throw Error("output " + options.output + " is neither a .png file nor - (raw frames)");
  }
  if (rawOut && ::isatty(1)) throw Error("will not write raw frames to a terminal; redirect or pipe them");
  if (rawIn && !options.size) throw Error("raw input needs --size WIDTHxHEIGHT");
  if (!rawIn && !options.input.empty() && options.size) {
    throw Error("--size applies to the test card and to raw input, not to " + options.input);
  }
  if (options.frames && *options.frames == 0) throw Error("--frames must be at least 1");

  std::unique_ptr<Plugin> plugin;
  if (!options.plugin.empty()) plugin = std::make_unique<Plugin>(resolvePlugin(options.plugin, options.pluginDir));
  if (!plugin && !options.settings.empty()) throw Error("--set needs a plug-in");
  if (!plugin && options.copy) throw Error("--copy needs a plug-in");
  const std::vector<Setting> settings = plugin ? parseSettings(*plugin, options.settings) : std::vector<Setting>{};

  Image still;
  if (options.input.empty()) {
    const FrameSize size = options.size.value_or(FrameSize{kDefaultCardWidth, kDefaultCardHeight});
    still = withBytesPerPixel(renderTestCard(size.width, size.height), bpp);
  } else if (!rawIn) {
    still = readPng(options.input, bpp);
  }
  const uint32_t width = rawIn ? options.size->width : still.width;
  const uint32_t height = rawIn ? options.size->height : still.height;
  const std::size_t frameBytes = Image::byteCount(width, height, bpp);

  std::unique_ptr<Instance> instance;
  if (plugin) {
    instance = std::make_unique<Instance>(*plugin, width, height, bpp);
    for (const Setting& s : settings) instance->setParameter(s.index, s.value);
  }

  const uint64_t limit = options.frames.value_or(rawIn ? std::numeric_limits<uint64_t>::max() : 1);
  std::vector<uint8_t> input(frameBytes);
  std::vector<uint8_t> output(frameBytes, 0);
  Progress progress(options.quiet, plugin ? plugin->name() : std::string("pass-through"),
                    rawIn ? (options.frames ? *options.frames : 0) : limit);
  uint64_t count = 0;
  while (count < limit) {
    if (rawIn) {
      const std::size_t got = readFull(0, input.data(), frameBytes);
      if (got == 0 && count > 0) break;
      if (got < frameBytes) {
        throw Error("short read: frame " + std::to_string(count + 1) + " of standard input has " + std::to_string(got) +
                    " of its " + std::to_string(frameBytes) + " bytes (" + std::to_string(width) + " x " +
                    std::to_string(height) + " x " + std::to_string(bpp) + ")");
      }
    } else {
      std::copy(still.pixels.begin(), still.pixels.end(), input.begin());
    }

    bool ok = true;
    if (!instance) {
      output = input;
    } else if (options.copy) {
      ok = instance->processFrameCopy(input.data(), output.data());
    } else {
      output = input;
      ok = instance->processFrame(output.data());
    }
    if (!ok) {
      throw Error(plugin->name() + " failed frame " + std::to_string(count + 1) + " (" +
                  (options.copy ? "processFrameCopy" : "processFrame") + " answered failure)");
    }
    ++count;
    if (rawOut) writeFull(1, output.data(), output.size());
    progress.frameDone(count, count == limit);
  }
  progress.frameDone(count, true);

  if (!rawOut) {
    Image result(width, height, bpp);
    result.pixels = std::move(output);
    writeFileWhole(options.output, encodePng(result));
  }
}

}  // namespace qovhost
