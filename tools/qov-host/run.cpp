/*
 * Runs one FreeFrame plug-in, or none, over frames and reports on plug-ins. A plug-in is found
 * from a name (looked up in the plug-in folder) or a path, and `--set` texts become parameter
 * indices and values through the plug-in's own names and layouts. runFrames does things in a fixed
 * order: it checks the output is writable, loads the plug-in, checks its capabilities, resolves
 * settings, learns the frame size, creates one Instance, and then loops over frames from a test
 * card, a PNG still or raw standard input. Each frame goes to standard output, or the last one to
 * a PNG, with Progress reporting on standard error. printInfo uses a small 64 x 64 instance only
 * to read values and display texts.
 */
#include "tools/qov-host/run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <ostream>

#include "tools/qov-host/layouts.h"
#include "tools/qov-host/png_io.h"
#include "tools/qov-host/test_card.h"

namespace qovhost {
namespace {

// Any nonzero capability word counts as yes.
const char* yesNo(uint32_t answer) { return answer != 0 ? "yes" : "no"; }

// A word with neither "/" nor ".so": a plug-in's name, not a path.
bool isPluginName(const std::string& word) {
  // "Qov3DMorph1" is a name; "./Qov3DMorph1" and "Qov3DMorph1.so" are paths.
  return word.find('/') == std::string::npos && !word.ends_with(".so");
}

// Loops because a pipe may hand over fewer bytes than asked. It answers fewer than `size` only at
// end of input, and 0 when the stream was already over, which runFrames uses to tell a clean end
// from a cut frame.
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

// Loops because write may take only part of the bytes; an interrupted call is retried, and any
// other failure throws.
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

// Progress on standard error once more than one frame has gone through: on a
// terminal one line rewritten in place; anywhere else (a log, or a terminal
// shared with ffmpeg through a pipe) a whole line per update, one a second.
class Progress {
 public:
  // Whether stderr is a terminal decides between one line rewritten with "\r" and whole lines.
  Progress(bool quiet, std::string label, uint64_t total)
      : quiet_(quiet), terminal_(::isatty(2) == 1), label_(std::move(label)), total_(total) {}
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void frameDone(uint64_t count, bool last) {
    // A single frame shows no progress. The equal-count test keeps the closing call after the loop
    // from repeating a line already printed for the same count.
    if (quiet_ || count < 2 || count == lastCount_) return;
    const auto now = std::chrono::steady_clock::now();
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
    // The first update and the last one always print; others wait 100 ms on a terminal or 1000 ms
    // elsewhere.
    if (!last && shown_ && now - lastShown_ < interval) return;
    lastShown_ = now;
    lastCount_ = count;
    shown_ = true;
    // Rate is over the time since construction: 250 frames after 10 s prints "25.0 fps"; a zero
    // span prints 0.0.
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "%sqov-host: %s frame %llu", terminal_ ? "\r" : "", label_.c_str(),
                 static_cast<unsigned long long>(count));
    if (total_ != 0) std::fprintf(stderr, "/%llu", static_cast<unsigned long long>(total_));
    std::fprintf(stderr, ", %.1f fps%s", seconds > 0 ? static_cast<double>(count) / seconds : 0.0,
                 terminal_ ? "" : "\n");
    std::fflush(stderr);
  }

  // Ends the line rewritten in place, so that a later line starts on its own.
  void finish() {
    // shown_ is cleared so that the destructor, calling this again after an explicit finish, adds
    // no second newline.
    if (shown_ && terminal_) std::fputc('\n', stderr);
    shown_ = false;
  }

 private:
  bool quiet_;
  bool terminal_;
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

namespace {

// The .so files in `folder`, sorted, as "A.so, B.so", or with `stems` as
// "A, B"; sets `ec` where the folder cannot be read.
std::string soFilesIn(const std::filesystem::path& folder, bool stems, std::error_code& ec) {
  std::vector<std::string> found;
  // With `ec` set, the iterator starts at its end, so an unreadable folder yields an empty list.
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().extension() == ".so") found.push_back((stems ? e.path().stem() : e.path().filename()).string());
  }
  std::sort(found.begin(), found.end());
  std::string list;
  for (const std::string& each : found) list += (list.empty() ? "" : ", ") + each;
  return list;
}

// <pluginDir>/<name>.so, or UsageError naming what the folder holds.
std::string pluginInFolder(const std::string& name, const std::string& pluginDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::path(pluginDir) / (name + ".so");
  // The error_code overload answers false on failure instead of throwing, so the listing below
  // runs.
  if (fs::is_regular_file(file, ec)) return file.string();
  // A folder that is not there is a wrong command line, as a name it does not hold is.
  if (const std::string missing = missingPluginFolder(pluginDir); !missing.empty()) {
    throw UsageError("no plug-in named \"" + name + "\": " + missing + " or a path");
  }
  // The folder exists but lacks the name: its stems are listed so the user can pick one. A folder
  // that cannot be read is an Error rather than a UsageError, since the command line may be right.
  const std::string list = soFilesIn(pluginDir, true, ec);
  if (ec) {
    throw Error("no plug-in named \"" + name + "\": cannot read the plug-in folder " + pluginDir + " (" +
                ec.message() + "); build the plug-ins, or give --plugin-dir or a path");
  }
  throw UsageError("no plug-in named \"" + name + "\" in " + pluginDir + "; " +
                   (list.empty() ? std::string("it holds none") : "it holds " + list));
}

// For a path that names no file, what is there instead, from ", " or "; ":
// the path with .so, or what its folder holds. Empty where the folder cannot
// be looked at.
std::string besideMissingPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // "plugins/Foo" missing beside "plugins/Foo.so" gives ", but plugins/Foo.so is there".
  if (!path.ends_with(".so") && fs::is_regular_file(path + ".so", ec)) return ", but " + path + ".so is there";
  const fs::path folder = fs::path(path).parent_path();
  const bool isFolder = fs::is_directory(folder, ec);
  // An absent folder, or a path through a file, is reported as "no folder"; any other failure
  // gives no hint.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) return {};
  if (!isFolder) return ", and there is no folder " + folder.string();
  const std::string list = soFilesIn(folder, false, ec);
  if (ec) return {};
  // "./Foo.so" has folder ".", shown as "the current folder".
  return "; " + (folder.string() == "." ? std::string("the current folder") : folder.string()) + " holds " +
         (list.empty() ? std::string("no .so file") : list);
}

}  // namespace

std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginDir) {
  // A name never means what the current folder holds: the gallery, run
  // there, may have made a folder of that name.
  if (isPluginName(nameOrPath)) return pluginInFolder(nameOrPath, pluginDir);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as there and is handed on for
  // the Plugin constructor to report.
  if (std::filesystem::symlink_status(nameOrPath, ec).type() != std::filesystem::file_type::not_found) {
    return nameOrPath;
  }
  // As wrong as a name the plug-in folder does not hold.
  if (nameOrPath.find('/') != std::string::npos) {
    throw UsageError(nameOrPath + ": no such file" + besideMissingPath(nameOrPath));
  }
  // Qov3DMorph1.so, where the current folder holds no such file, most likely
  // meant the plug-in of that name.
  const std::string name = nameOrPath.substr(0, nameOrPath.size() - 3);
  try {
    // This either throws or finds the plug-in. A UsageError gets the file's name prefixed, and any
    // other Error passes through unchanged.
    pluginInFolder(name, pluginDir);
  } catch (const UsageError& e) {
    throw UsageError(nameOrPath + ": no such file here, and " + e.what());
  }
  throw UsageError(nameOrPath + ": no such file here; its name without .so, " + name + ", names the plug-in in " +
                   pluginDir);
}

std::string trimmed(const std::string& text) {
  // Only spaces are trimmed: "  FX Amount " becomes "FX Amount", and all spaces become empty.
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<float> settingValue(const std::string& parameterName, const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const float value = std::strtof(begin, &end);
  // The whole text must parse: "0.25" is 0.25, while "0.25x" and "" fall to the layout names.
  // strtof also takes forms such as "nan", which resolveSettings then refuses by range.
  if (!text.empty() && end == begin + text.size()) return value;
  for (const Layout& layout : layoutsOf(parameterName)) {
    if (layout.name == text) return layout.value;
  }
  return std::nullopt;
}

namespace {

// `text` without the quotes around it, where it is in a pair of them.
std::optional<std::string> withinQuotes(const std::string& text) {
  // The quotes must match and enclose the text: "'a'" qualifies, "\"a'" does not.
  if (text.size() < 2 || (text.front() != '"' && text.front() != '\'') || text.back() != text.front()) {
    return std::nullopt;
  }
  return text.substr(1, text.size() - 2);
}

// `text` in double quotes, as a shell would take it back.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Only double quotes are escaped.
  for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::vector<Setting> resolveSettings(const Plugin& plugin, const std::vector<std::string>& settings) {
  const std::vector<ParameterInfo> params = plugin.parameters();
  std::vector<Setting> out;
  for (const std::string& s : settings) {
    // The last "=" splits, so "a=b=0.5" names parameter "a=b" with value "0.5".
    const std::size_t eq = s.rfind('=');
    if (eq == std::string::npos) throw UsageError("--set \"" + s + "\": expected NAME=VALUE or INDEX=VALUE");
    const std::string name = s.substr(0, eq);
    const std::string text = s.substr(eq + 1);
    const std::string bare = trimmed(name);
    // A padded name is refused only when it fails as typed and its trimmed form succeeds; a
    // parameter whose real name has spaces still matches exactly.
    if (bare != name && !plugin.findParameter(name) && plugin.findParameter(bare)) {
      throw UsageError("--set \"" + s + "\": \"" + name + "\" with its spaces is no parameter's name; write --set \"" +
                       bare + "=" + trimmed(text) + "\"");
    }
    // Quotes inside the shell's own (--set '"FX Amount"=0.5') reach the tool.
    if (const std::optional<std::string> inner = withinQuotes(bare); inner && !plugin.findParameter(bare)) {
      const std::string refused = "unknown parameter " + quoted(bare) + ": the quotes belong to the shell";
      if (plugin.findParameter(*inner)) {
        const std::string value = withinQuotes(trimmed(text)).value_or(trimmed(text));
        throw UsageError(refused + "; write --set \"" + *inner + "=" + value + "\"");
      }
      try {
        plugin.parameterIndex(*inner);
      } catch (const UsageError& e) {
        throw UsageError(refused + ", and without them: " + e.what());
      }
    }
    // Throws UsageError listing the names when nothing matches. The index is used into `params`,
    // read from the same plug-in.
    const uint32_t index = plugin.parameterIndex(name);
    const std::optional<float> value = settingValue(params[index].name, text);
    if (!value) {
      throw UsageError("--set \"" + s + "\": \"" + text + "\" is not a number" +
                       (layoutsOf(params[index].name).empty() ? "" : " nor a layout name (--info lists them)"));
    }
    // The plug-ins clamp as a host expects; a typing slip should not pass unseen.
    if (!(*value >= 0.0f && *value <= 1.0f)) {
      throw UsageError("--set \"" + s + "\": a value is from 0 to 1, not " + text);
    }
    // Order is kept, and settings are applied in order, so of two for one parameter the later
    // wins.
    out.push_back({index, *value});
  }
  return out;
}

void printInfo(const Plugin& plugin, const std::vector<Setting>& settings, std::ostream& out) {
  const shell::PlugInfoStruct info = plugin.info();
  out << "file: " << plugin.path() << '\n';
  out << "name: " << plugin.name() << '\n';
  out << "unique id: " << plugin.uniqueId() << '\n';
  out << "FreeFrame API: " << info.apiMajorVersion << '.' << info.apiMinorVersion << '\n';
  // Type 0 is shown as an effect, any other value as a source.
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

  // Values and display texts belong to an instance; a small one is enough.
  std::unique_ptr<Instance> instance;
  // Tries 32-bit, then 24-bit, skipping depths the plug-in does not claim. A refusal is swallowed
  // so the rest of the info still prints.
  for (uint32_t bpp : {4u, 3u}) {
    if (caps[bpp == 4 ? kCapability32Bit : kCapability24Bit] == 0) continue;
    try {
      instance = std::make_unique<Instance>(plugin, 64, 64, bpp);
      break;
    } catch (const Error&) {
    }
  }
  // Without settings, a missing instance only turns values and display texts into "?".
  if (!instance && !settings.empty()) throw Error("--set needs an instance, and " + plugin.name() + " gave none at 64 x 64");
  // Settings are applied first so the listing shows their effect.
  for (const Setting& s : settings) instance->setParameter(s.index, s.value);
  const std::vector<ParameterInfo> params = plugin.parameters();
  out << "parameters: " << params.size() << '\n';
  for (uint32_t i = 0; i < params.size(); ++i) {
    const ParameterInfo& p = params[i];
    out << "  [" << i << "] \"" << p.name << "\" default " << shortestText(p.defaultValue) << " value ";
    if (instance) {
      const float value = instance->parameter(i);
      out << shortestText(value);
      if (const Layout* layout = layoutSelectedBy(p.name, value)) out << " (" << layout->name << ')';
    } else {
      out << '?';
    }
    out << " display \"" << (instance ? instance->display(i) : std::string("?")) << "\" type " << p.type << '\n';
  }
  if (!instance) out << "(values and display texts unknown: the plug-in gave no 64 x 64 instance)\n";
  for (const ParameterInfo& p : params) {
    if (layoutsOf(p.name).empty()) continue;
    out << "layouts of \"" << p.name << "\", each with a value that selects it:\n";
    for (const Layout& layout : layoutsOf(p.name)) {
      // The names are padded to 22 columns; std::left stays set on `out` afterwards.
      out << "  " << std::left << std::setw(22) << layout.name << shortestText(layout.value) << '\n';
    }
  }
}

namespace {

// A host asks before it creates an instance, and runs nothing the plug-in
// says it does not support, whatever instantiate would answer.
void checkSupported(const Plugin& plugin, uint32_t bytesPerPixel, bool copy) {
  const auto caps = plugin.capabilities();
  const uint32_t bits = bytesPerPixel * 8;
  // Four bytes per pixel select the 32-bit capability, any other count the 24-bit one. The other
  // depth is suggested when the plug-in claims it.
  if (caps[bits == 32 ? kCapability32Bit : kCapability24Bit] == 0) {
    const bool other = caps[bits == 32 ? kCapability24Bit : kCapability32Bit] != 0;
    throw Unsupported(plugin.name() + " does not support " + std::to_string(bits) + "-bit video" +
                      (other ? std::string("; run it with --bits ") + (bits == 32 ? "24" : "32") : std::string()));
  }
  if (!copy) return;
  if (caps[kCapabilityCopy] == 0) {
    throw Unsupported(plugin.name() + " does not support processFrameCopy; run it without --copy");
  }
  // The loop feeds one input frame per call, so a plug-in wanting more cannot run with --copy.
  if (caps[kCapabilityMinInputFrames] > 1) {
    throw Unsupported(plugin.name() + " wants at least " + std::to_string(caps[kCapabilityMinInputFrames]) +
                      " input frames for processFrameCopy and qov-host gives one; run it without --copy");
  }
}

}  // namespace

void runFrames(const Options& options) {
  const uint32_t bpp = options.bytesPerPixel;
  const bool card = options.input.empty();
  const bool rawIn = options.input == "-";
  const bool rawOut = options.output == "-";
  // Checked before loading anything, so a missing or read-only folder fails before any frames are
  // processed.
  if (!rawOut) checkWritable(options.output);

  std::unique_ptr<Plugin> plugin;
  if (!options.plugin.empty()) {
    plugin = std::make_unique<Plugin>(resolvePlugin(options.plugin, options.pluginDir));
    checkSupported(*plugin, bpp, options.copy);
  }
  const std::vector<Setting> settings = plugin ? resolveSettings(*plugin, options.settings) : std::vector<Setting>{};

  const FrameSize cardSize = options.size.value_or(FrameSize{kDefaultCardWidth, kDefaultCardHeight});
  Image still;
  if (!card && !rawIn) still = readPng(options.input, bpp);
  // A test card uses --size or the default, a still its own size, and raw standard input, which
  // has no header, the --size given.
  const uint32_t width = card ? cardSize.width : rawIn ? options.size->width : still.width;
  const uint32_t height = card ? cardSize.height : rawIn ? options.size->height : still.height;
  const std::size_t frameBytes = Image::byteCount(width, height, bpp);

  std::unique_ptr<Instance> instance;
  if (plugin) {
    // The instance needs the final frame size, and settings are set once, before the first frame.
    instance = std::make_unique<Instance>(*plugin, width, height, bpp);
    for (const Setting& s : settings) instance->setParameter(s.index, s.value);
  }

  // Without --frames, standard input runs until it ends, and a card or still makes one frame.
  const uint64_t limit = options.frames.value_or(rawIn ? std::numeric_limits<uint64_t>::max() : 1);
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
  try {
    // Allocated inside try so a failure reports the frame size instead of a bare bad_alloc.
    input.resize(frameBytes);
    output.resize(frameBytes);
  } catch (const std::bad_alloc&) {
    throw cannotHold("the frames of " + (card ? "the test card" : rawIn ? "standard input" : options.input), width,
                     height, bpp);
  }
  Progress progress(options.quiet, plugin ? plugin->name() : std::string("pass-through"),
                    rawIn ? (options.frames ? *options.frames : 0) : limit);
  uint64_t count = 0;
  while (count < limit) {
    if (rawIn) {
      const std::size_t got = readFull(0, input.data(), frameBytes);
      // End of input after at least one frame ends the run cleanly. At the first frame it is an
      // error, and a partial frame always is.
      if (got == 0 && count > 0) break;
      if (got == 0) throw Error("standard input held no frame: the program upstream gave nothing");
      if (got < frameBytes) {
        throw Error("short read: frame " + std::to_string(count + 1) + " of standard input has " + std::to_string(got) +
                    " of its " + std::to_string(frameBytes) + " bytes (" + std::to_string(width) + " x " +
                    std::to_string(height) + " at " + std::to_string(bpp * 8) +
                    " bits); the stream must hold whole frames: check --size and --bits");
      }
    } else if (card) {
      // The frame number is passed, so each card frame may differ; a card at another depth is
      // converted to `bpp`.
      Image frame = renderTestCard(width, height, count);
      if (frame.bytesPerPixel != bpp) frame = withBytesPerPixel(frame, bpp);
      input = std::move(frame.pixels);
    } else {
      // Copied every frame because processFrameCopy gets `input` as a writable pointer, so each
      // frame starts again from the file's pixels.
      std::copy(still.pixels.begin(), still.pixels.end(), input.begin());
    }

    bool ok = true;
    if (!instance) {
      output = input;
    } else if (options.copy) {
      ok = instance->processFrameCopy(input.data(), output.data());
    } else {
      // processFrame works in place, so it gets a copy and `input` stays untouched.
      output = input;
      ok = instance->processFrame(output.data());
    }
    if (!ok) {
      // The first frame is where a plug-in gets most of its buffers.
      throw Error(plugin->name() + " failed frame " + std::to_string(count + 1) + " (" +
                  (options.copy ? "processFrameCopy" : "processFrame") + " answered failure)" +
                  (count == 0 ? memoryLikelyCause(width, height, bpp) : std::string()));
    }
    ++count;
    // Raw output writes every frame; a PNG gets only the last.
    if (rawOut) writeFull(1, output.data(), output.size());
    // With unlimited standard input, `last` is never true in the loop; the call after the loop
    // shows the final count, unless that count was already printed.
    progress.frameDone(count, count == limit);
  }
  progress.frameDone(count, true);
  progress.finish();

  if (!rawOut) {
    // The last frame moves in: a new one beside it would take memory its PNG needs.
    Image result;
    result.width = width;
    result.height = height;
    result.bytesPerPixel = bpp;
    // `output` is not used after this move.
    result.pixels = std::move(output);
    writePng(options.output, result, options.keepAlpha);
  }
  // Only --frames sets a limit standard input can fall short of; the warning comes after the PNG
  // is written.
  if (count < limit && options.frames) {
    std::fprintf(stderr, "qov-host: standard input ran out after %llu of the %llu frames --frames asks for\n",
                 static_cast<unsigned long long>(count), static_cast<unsigned long long>(limit));
  }
}

}  // namespace qovhost
