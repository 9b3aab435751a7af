// qov-host: a FreeFrame 1.0 host on the command line. Runs one plug-in on
// stills or raw video frames, prints what a plug-in tells its host, and renders
// the gallery.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/qov-host/gallery.h"
#include "tools/qov-host/options.h"
#include "tools/qov-host/run.h"

namespace qovhost {

// Reads the link /proc/self/exe, which Linux points at the running executable, and returns its
// folder; where the link cannot be read, "." stands for the current folder instead.
std::string programFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// One folder up from the executable's own and into plugins, tidied lexically without touching the
// disk: an executable in build/x/bin gives build/x/plugins.
std::string defaultPluginDir() {
  return (std::filesystem::path(programFolder()) / ".." / "plugins").lexically_normal().string();
}

std::string defaultGalleryDir() {
  return (std::filesystem::path(programFolder()) / ".." / "gallery").lexically_normal().string();
}

std::string missingPluginFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  // Any other error, such as a refused permission, also returns empty, so the later attempt to
  // read the folder reports the actual cause.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) return {};
  return "there is no plug-in folder " + folder + "; build the plug-ins, or give --plugin-dir";
}

namespace {

// A printf format: its %s, %u, %llu and %s take, in that order, the gallery folder, kMaxSide,
// kGalleryFrames and the plug-in folder, so printUsage must pass them in that order.
constexpr const char* kUsage = R"(usage:
  qov-host PLUGIN [options]     run a plug-in on frames
  qov-host --info PLUGIN [--set NAME=VALUE ...]
                                its identity, capabilities and parameters (as
                                after the settings) and the layouts by name
  qov-host --gallery [FOLDER]   every built deliverable on the test card, as PNGs
                                and contact-sheet.png (default FOLDER: %s)
  qov-host [options]            no plug-in: frames pass through unchanged (writes
                                the test card, turns a PNG into raw frames and back)

PLUGIN is the path of a .so, or the name of one in the plug-in folder: a word
with neither / nor .so (Qov3DMorph1) is a name, whatever the current folder holds.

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

An option that takes a word is given once at most, but --set; an empty word
("", as an unset variable gives) is refused wherever a word goes.

Exit status: 0 done, 1 the run failed, 2 the command line is wrong (including a
plug-in name the plug-in folder does not hold, a plug-in path that names no
file, a plug-in folder that is not there, a parameter or layout name the
plug-in does not have, and a bit depth or processFrameCopy that the plug-in
says it does not support).
)";

void printUsage(std::FILE* to) {
  // The casts make each argument match its conversion, %u and %llu, whatever the constants' own
  // types.
  std::fprintf(to, kUsage, defaultGalleryDir().c_str(), static_cast<unsigned>(kMaxSide),
               static_cast<unsigned long long>(kGalleryFrames), defaultPluginDir().c_str());
}

// A decimal whole number: nullopt for any other text, and for one too large
// for 64 bits, which sets `tooLarge`.
std::optional<uint64_t> wholeNumber(const std::string& text, bool& tooLarge) {
  tooLarge = false;
  // Digits only, so a sign, a space or an empty text gives nullopt before from_chars reads
  // anything.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  uint64_t value = 0;
  // Only overflow can fail once every character is a digit: "18446744073709551616", one past the
  // 64-bit maximum, sets tooLarge.
  tooLarge = std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range;
  return tooLarge ? std::nullopt : std::optional<uint64_t>(value);
}

uint64_t parseCount(const std::string& option, const std::string& text) {
  bool tooLarge = false;
  const std::optional<uint64_t> value = wholeNumber(text, tooLarge);
  if (tooLarge) {
    throw UsageError(option + " " + text + " is too large: at most " +
                     std::to_string(std::numeric_limits<uint64_t>::max()));
  }
  // Reached for any text that is not all digits, the empty text included.
  if (!value) throw UsageError(option + " wants a whole number, not \"" + text + "\"");
  return *value;
}

FrameSize parseSize(const std::string& text) {
  // Splits at the first x: "960x540" gives 960 and 540, while "960x540x2" fails because its
  // height, "540x2", is no whole number.
  const std::size_t x = text.find('x');
  if (x == std::string::npos) throw UsageError("--size wants WIDTHxHEIGHT, not \"" + text + "\"");
  const auto side = [](const std::string& digits) {
    bool tooLarge = false;
    const std::optional<uint64_t> value = wholeNumber(digits, tooLarge);
    if (!value && !tooLarge) throw UsageError("--size wants a whole number, not \"" + digits + "\"");
    return value.value_or(std::numeric_limits<uint64_t>::max());  // too large: out of range below
  };
  const uint64_t w = side(text.substr(0, x));
  const uint64_t h = side(text.substr(x + 1));
  // A zero side is refused here, and a side too large for 64 bits arrives as the maximum and fails
  // with this same range message.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    throw UsageError("--size " + text + " is out of range: each side is from 1 to " + std::to_string(kMaxSide));
  }
  return {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

bool endsWithPng(const std::string& path) {
  // Compares the last four characters without regard to case, so out.PNG counts; a path shorter
  // than four characters cannot end in .png.
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return tail == ".png";
}

// Everything that can be found wrong without opening a file.
void check(const Options& o) {
  // The options that take no plug-in are checked first, for --info and --gallery as well as for a
  // run.
  if (o.frames && *o.frames == 0) throw UsageError("--frames must be at least 1");
  if (o.info && o.plugin.empty()) throw UsageError("--info needs a plug-in");
  if (o.gallery && !o.plugin.empty()) throw UsageError("--gallery takes no plug-in; it renders every one");
  if (o.keepAlpha && (o.info || o.gallery)) {
    throw UsageError(std::string("--keep-alpha applies to -o FILE.png, not to ") + (o.info ? "--info" : "--gallery"));
  }
  // --info and --gallery read and write no frames, so none of the checks below on input, output,
  // size and alpha apply to them.
  if (o.info || o.gallery) return;
  if (o.plugin.empty() && !o.settings.empty()) throw UsageError("--set needs a plug-in");
  if (o.plugin.empty() && o.copy) throw UsageError("--copy needs a plug-in");
  const bool rawIn = o.input == "-";
  const bool rawOut = o.output == "-";
  // The output has no default: a run without -o is refused.
  if (o.output.empty()) throw UsageError("no output: give -o FILE.png, or -o - for raw frames");
  if (!rawOut && !endsWithPng(o.output)) {
    throw UsageError("output " + o.output + " is neither a .png file nor - (raw frames)");
  }
  if (rawOut && o.keepAlpha) {
    throw UsageError("--keep-alpha applies to -o FILE.png; raw frames keep their alpha anyway");
  }
  if (o.keepAlpha && o.bytesPerPixel == 3) {
    throw UsageError("--keep-alpha applies to 32-bit frames; at --bits 24 there is no alpha to keep");
  }
  // isatty(1) asks whether standard output is a terminal.
  if (rawOut && ::isatty(1)) throw UsageError("will not write raw frames to a terminal; redirect or pipe them");
  if (rawIn && !o.size) throw UsageError("raw input needs --size WIDTHxHEIGHT");
  // A PNG brings its own size, so --size beside a PNG input is refused rather than ignored.
  if (!rawIn && !o.input.empty() && o.size) {
    throw UsageError("--size applies to the test card and to raw input, not to " + o.input);
  }
}

// A word that reads as a setting's value: a number, or a layout's name.
bool readsAsValue(const std::string& word) {
  // Whatever settingValue accepts for either layout parameter: numbers and the name of every input
  // and every output layout.
  return settingValue("3D Input Type", word) || settingValue("3D Output Type", word);
}

// Words that surely make one setting: a name, whose last word is no value
// (in `FX Amount 0.5 1` either number may be the value), and a value.
bool oneSetting(const std::string& name, const std::string& value) {
  // rfind gives npos when the name has no space, and npos + 1 wraps to 0, so the whole name is
  // tested: "FX Amount" tests "Amount", a one-word name tests itself.
  return !name.empty() && readsAsValue(value) && !readsAsValue(name.substr(name.rfind(' ') + 1));
}

// A setting that came as several words, without its "=" in the first one:
// `--set FX Amount=0.5` unquoted, `--set FX Amount = 0.5`, or
// `--set "FX Amount" 0.5`. The words after it, up to the next option, would
// read as plug-ins. Where they surely make one setting, the answer shows it as
// the one word it should be; elsewhere it gives the form alone.
void refuseSplitSetting(const std::string& taken, int argc, char** argv, int next) {
  // A word of spaces alone gives no name for either form below to build on.
  if (trimmed(taken).empty()) {
    throw UsageError("--set \"" + taken + "\" names no parameter: a setting is NAME=VALUE or INDEX=VALUE");
  }
  std::vector<std::string> words;
  // Collects the words up to the next one starting with '-', the next option; an empty word begins
  // with '\0' and is collected too.
  for (int j = next; j < argc && argv[j][0] != '-'; ++j) words.push_back(argv[j]);
  const auto join = [&](std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += (i == from ? "" : " ") + words[i];
    return text;
  };
  const auto noOneSetting = [&] {
    return UsageError("--set took \"" + taken + "\" alone, followed by \"" + join(0, words.size()) +
                      "\": a setting is one word, NAME=VALUE, in quotes where it has spaces");
  };
  // The first word holding "=" decides, and this loop throws in either case: the name is the taken
  // word, the words before it and the text before "=". With taken "FX" and words "Amount", "=",
  // "0.5", the name is "FX Amount"; the value after "=" is empty, so the next word, 0.5, is taken
  // and used reaches 3.
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::size_t eq = words[k].find('=');
    if (eq == std::string::npos) continue;
    const std::string name = trimmed(taken + " " + trimmed(join(0, k) + " " + words[k].substr(0, eq)));
    std::string value = trimmed(words[k].substr(eq + 1));
    std::size_t used = k + 1;
    if (value.empty() && used < words.size()) value = words[used++];
    if (!oneSetting(name, value)) throw noOneSetting();
    throw UsageError("--set took \"" + taken + "\" and \"" + join(0, used) +
                     "\" came apart: a setting with spaces needs quotes, as in --set \"" + name + "=" + value + "\"");
  }
  // With no "=" anywhere, the last word that reads as a value is the value and all before it the
  // name: `--set "FX Amount" 0.5` gives "FX Amount" and 0.5. Where no word reads as a value, the
  // function returns without throwing and the setting stays as given.
  for (std::size_t v = words.size(); v-- > 0;) {
    if (!readsAsValue(words[v])) continue;
    const std::string name = trimmed(taken + " " + join(0, v));
    if (!oneSetting(name, words[v])) throw noOneSetting();
    throw UsageError("--set \"" + name + "\" has no =VALUE: the value goes after \"=\", as in --set \"" + name + "=" +
                     words[v] + "\"");
  }
}

// The refusal of an option that only a run of one plug-in uses, which the
// gallery would pass over; nullopt for every other word.
std::optional<std::string> notForTheGallery(const std::string& arg) {
  const std::string refused = arg + " applies to a run of one plug-in, not to --gallery";
  // Each option the gallery would pass over is named with what the gallery does instead.
  if (arg == "-i" || arg == "--input") return refused + ": the gallery renders the test card";
  if (arg == "-o" || arg == "--output") return refused + ": the gallery's folder goes after --gallery";
  if (arg == "--set") {
    return refused + ": the gallery renders every deliverable at its defaults and in layouts of its own";
  }
  if (arg == "--copy") return refused;
  return std::nullopt;
}

// The same for --info, which instantiates the plug-in at 64 x 64 and no more.
std::optional<std::string> notForInfo(const std::string& arg) {
  const std::string refused = arg + " applies to a run of frames, not to --info, which ";
  if (arg == "-o" || arg == "--output") return refused + "prints on standard output";
  // Every option that only a run of frames reads is refused with --info.
  if (arg == "-i" || arg == "--input" || arg == "--size" || arg == "--bits" || arg == "--frames" || arg == "--copy") {
    return refused + "runs none";
  }
  return std::nullopt;
}

// For an option that takes one word, one spelling for its short and long forms;
// nullptr for any other word.
const char* takesOneWord(const std::string& arg) {
  if (arg == "-i" || arg == "--input") return "-i";
  if (arg == "-o" || arg == "--output") return "-o";
  // --gallery counts as taking one word, so it is refused twice even where neither time names a
  // folder.
  for (const char* option : {"--size", "--bits", "--frames", "--plugin-dir", "--gallery"}) {
    if (arg == option) return option;
  }
  return nullptr;
}

Options parse(int argc, char** argv) {
  Options o;
  o.pluginDir = defaultPluginDir();
  bool help = false;
  // Recorded while reading, whatever the order, and thrown only after the loop, once it is known
  // whether --gallery or --info came: `--set X=1 --gallery` is refused as `--gallery --set X=1`
  // is.
  std::optional<std::string> galleryRefuses;  // of the first option given that the gallery has no use for
  std::optional<std::string> infoRefuses;     // the same for --info
  std::map<std::string, std::string> given;   // each option that takes one word, as first given
  for (int i = 1; i < argc; ++i) {
    // Lets the duplicate check below rebuild the option together with its value as typed.
    const int first = i;  // where this option's words begin
    const std::string arg = argv[i];
    // "" is what a script's unset variable gives, never the option left out.
    const auto value = [&](const std::string& namesNo) -> std::string {
      // Refuses a missing or empty word, then moves i past the word it returns, so the loop
      // resumes after the option's value.
      if (i + 1 >= argc) throw UsageError(arg + " wants a value");
      if (argv[i + 1][0] == '\0') throw UsageError(arg + " \"\" names no " + namesNo);
      return argv[++i];
    };
    if (!galleryRefuses) galleryRefuses = notForTheGallery(arg);
    if (!infoRefuses) infoRefuses = notForInfo(arg);
    if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--gallery") {
      o.gallery = true;
      // A next word that starts with '-' is read as the next option, leaving the default folder;
      // any other word is taken as the gallery's folder.
      if (i + 1 < argc && argv[i + 1][0] == '\0') {
        throw UsageError(
            "--gallery \"\" names no folder: give a folder, or no word after --gallery for the default one");
      }
      if (i + 1 < argc && argv[i + 1][0] != '-') o.galleryDir = argv[++i];
    } else if (arg == "-i" || arg == "--input") {
      o.input = value("input: give FILE.png, or - for raw frames; leave " + arg + " out for the test card");
    } else if (arg == "-o" || arg == "--output") {
      o.output = value("output: give FILE.png, or - for raw frames");
    } else if (arg == "--size") {
      o.size = parseSize(value("size: give WIDTHxHEIGHT"));
    } else if (arg == "--bits") {
      const std::string bits = value("depth: give 24 or 32");
      if (bits != "24" && bits != "32") throw UsageError("--bits is 24 or 32, not " + bits);
      // 24 bits are three bytes a pixel (BGR), 32 are four (BGRA).
      o.bytesPerPixel = bits == "24" ? 3 : 4;
    } else if (arg == "--set") {
      o.settings.push_back(value("parameter: a setting is NAME=VALUE or INDEX=VALUE"));
      // A setting without "=" is checked against the words that follow it, from i + 1, before the
      // loop could read them as plug-ins.
      if (o.settings.back().find('=') == std::string::npos) refuseSplitSetting(o.settings.back(), argc, argv, i + 1);
    } else if (arg == "--copy") {
      o.copy = true;
    } else if (arg == "--frames") {
      o.frames = parseCount(arg, value("count: give a whole number"));
    } else if (arg == "--plugin-dir") {
      o.pluginDir = value("folder: give the folder of the plug-ins");
    } else if (arg == "--keep-alpha") {
      o.keepAlpha = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (arg.empty()) {
      // What an unset variable gives in a script: no plug-in would run, and the frames pass through unchanged.
      throw UsageError("\"\" names no plug-in: give a plug-in's name (Qov3DMorph1) or its path");
    } else if (o.plugin.empty()) {
      o.plugin = arg;
    } else {
      throw UsageError("one plug-in at a time: " + o.plugin + " and " + arg);
    }
    // A second word would silently replace the first, whatever that named.
    if (const char* once = takesOneWord(arg)) {
      // The option and its value as typed, such as "-o a.png", for the message.
      std::string asGiven = arg;
      for (int k = first + 1; k <= i; ++k) asGiven += std::string(" ") + argv[k];
      // Keyed by the one spelling takesOneWord gives, so "-i a.png --input b.png" counts as given
      // twice.
      if (given.contains(once)) {
        throw UsageError(arg + " is given twice (" + given[once] + ", then " + asGiven + "): it takes one word");
      }
      given[once] = asGiven;
    }
  }
  // Help waits until every word has been read without error, but comes before the checks below, so
  // --help beside options that conflict still prints the usage and exits with status 0.
  if (help) {
    printUsage(stdout);
    std::exit(0);
  }
  // Only now is it known whether --gallery or --info came, so only now can their refusals be
  // thrown.
  if (o.gallery && galleryRefuses) throw UsageError(*galleryRefuses);
  if (o.info && infoRefuses) throw UsageError(*infoRefuses);
  check(o);
  return o;
}

int run(int argc, char** argv) {
  // With no word at all, the usage goes to standard error with status 2.
  if (argc < 2) {
    printUsage(stderr);
    return 2;
  }
  const Options options = parse(argc, argv);
  if (options.gallery) return runGallery(options);
  if (options.info) {
    // Loaded and initialised for this block alone; the Plugin's destructor deinitialises and
    // unloads it after printInfo.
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
