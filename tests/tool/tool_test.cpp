// qov-host run as a subprocess: --info against what a host reads through
// plugMain, layouts by name, repeatability, the raw pipe against the PNG path,
// every bad input with its exit status, size limits, the progress lines, the
// test card and the gallery.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "shell/identity.h"
#include "tests/host/plugin_host.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, where the tool runs, so that what it
// takes for a path or makes by a relative name stays in there: io/ holds the
// child's standard streams, out/ is where the tool may write.
class Scratch {
 public:
  Scratch() {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("qov-tool-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    fs::create_directories(root_ / "io");
    fs::create_directories(root_ / "out");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path root() const { return root_; }
  fs::path io() const { return root_ / "io"; }
  std::string out(const std::string& name) const { return (root_ / "out" / name).string(); }
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "out")) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  fs::path root_;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ToolRun {
  int status = -1;  // exit status, or minus the signal that ended the child
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the child's largest resident size
  double cpuSeconds = 0;   // the child's CPU time, user and system
};

void keepUsage(ToolRun& run, const rusage& usage) {
  run.peakKilobytes = usage.ru_maxrss;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the tool with `input` on standard input. Standard error goes to a file,
// or, with `terminal`, to a new pseudo-terminal whose output becomes `err`
// (the terminal turns each "\n" into "\r\n"); nullopt when there is none.
std::optional<ToolRun> runTool(const Scratch& scratch, const std::vector<std::string>& args, const std::string& input,
                               bool terminal) {
  const std::string in = (scratch.io() / "stdin").string();
  const std::string out = (scratch.io() / "stdout").string();
  std::string err = (scratch.io() / "stderr").string();
  writeFile(in, input);
  int master = -1;
  if (terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
      if (master >= 0) close(master);
      return std::nullopt;
    }
    err = ptsname(master);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                   terminal ? O_RDWR | O_NOCTTY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.root().c_str());
  std::vector<char*> argv{const_cast<char*>(QOV_HOST_EXE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  ToolRun run;
  const int spawned = posix_spawn(&pid, QOV_HOST_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  while (spawned == 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (spawned == 0) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    keepUsage(run, usage);
    run.out = readFile(out);
  }
  if (!terminal) {
    run.err = readFile(err);
    return run;
  }
  // The child has closed its end: what it wrote waits in the terminal, then EIO.
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) run.err.append(buffer, static_cast<std::size_t>(n));
  close(master);
  return run;
}

ToolRun runTool(const Scratch& scratch, const std::vector<std::string>& args, const std::string& input = "") {
  return *runTool(scratch, args, input, false);
}

// Runs the tool with standard input empty under an address-space limit and a
// deadline, for input that would take memory or time without end: a child
// still running at the deadline is killed (status -SIGKILL). A forked child
// starts with the test's resident pages, which its peak size counts too: a
// few megabytes in a test that holds no large buffer.
ToolRun runBounded(const Scratch& scratch, const std::vector<std::string>& args, rlim_t addressSpace,
                   std::chrono::seconds deadline) {
  const std::string out = (scratch.io() / "stdout").string();
  const std::string err = (scratch.io() / "stderr").string();
  const std::string root = scratch.root().string();
  std::vector<char*> argv{const_cast<char*>(QOV_HOST_EXE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const rlimit limit{addressSpace, addressSpace};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(root.c_str()) != 0 ||
        (addressSpace != RLIM_INFINITY && setrlimit(RLIMIT_AS, &limit) != 0)) {
      _exit(126);
    }
    execv(QOV_HOST_EXE, argv.data());
    _exit(127);
  }
  ToolRun run;
  if (pid < 0) return run;
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  keepUsage(run, usage);
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

// Index of the first byte where two frames differ, -1 when they are equal;
// keeps a failure message short.
long firstDifference(const std::string& a, const std::string& b) {
  if (a == b) return -1;
  const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<long>(mismatch.first - a.begin());
}

// The frame the tool reads from a PNG, as raw bytes: the tool's PNG path is
// the oracle of its raw path.
std::string decoded(const Scratch& scratch, const std::string& png, int bits) {
  const ToolRun run = runTool(scratch, {"-i", png, "-o", "-", "--bits", std::to_string(bits)});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

std::string stem(const std::string& path) { return fs::path(path).stem().string(); }

// A frame as a host shows it: 32-bit pixels with their alpha at 255.
std::string opaque(std::string frame, int bits) {
  if (bits == 32) {
    for (std::size_t i = 3; i < frame.size(); i += 4) frame[i] = '\xff';
  }
  return frame;
}

// The colour type a PNG file's header declares: 2 RGB, 6 RGB with alpha.
int pngColourType(const std::string& file) { return file.size() > 25 ? static_cast<unsigned char>(file[25]) : -1; }

// The shell's test deliverable and every shipped deliverable built so far.
std::vector<std::string> deliverables() {
  std::vector<std::string> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(QOV_PLUGIN_DIR, ec)) all.push_back(e.path().string());
  std::sort(all.begin(), all.end());
  all.insert(all.begin(), QOV_TEST_SHELL_SO);
  return all;
}

// ---------------------------------------------------------------- --info

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

struct InfoListing {
  std::map<std::string, std::string> fields;
  // Parameter rows: `  [i] "name" default D value V display "text" type T`.
  std::vector<std::vector<std::string>> params;
  // `layouts of "<parameter>", ...:` and then `  <name> <value>` rows.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> layouts;
};

InfoListing parseInfo(const std::string& out) {
  InfoListing info;
  std::string layoutsOf;
  for (const std::string& line : linesOf(out)) {
    if (line.starts_with("  [")) {
      std::vector<std::string> row;
      std::size_t at = 3;
      for (const char* separator : {"] \"", "\" default ", " value ", " display \"", "\" type "}) {
        const std::size_t next = line.find(separator, at);
        if (next == std::string::npos) break;
        row.push_back(line.substr(at, next - at));
        at = next + std::strlen(separator);
      }
      row.push_back(line.substr(at));
      info.params.push_back(row);
    } else if (line.starts_with("layouts of \"")) {
      layoutsOf = line.substr(12, line.find('"', 12) - 12);
    } else if (!layoutsOf.empty() && line.starts_with("  ")) {
      const std::size_t gap = line.find(' ', 2);
      const std::size_t value = line.find_first_not_of(' ', gap);
      info.layouts[layoutsOf].emplace_back(line.substr(2, gap - 2), value == std::string::npos ? "" : line.substr(value));
    } else if (!line.empty() && line[0] != ' ') {
      layoutsOf.clear();
      const std::size_t colon = line.find(": ");
      if (colon != std::string::npos) info.fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return info;
}

class ToolInfo : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolInfo, MatchesWhatAHostReadsThroughPlugMain) {
  Scratch scratch;
  const ToolRun run = runTool(scratch, {"--info", GetParam()});
  ASSERT_EQ(run.status, 0) << run.err;
  InfoListing listing = parseInfo(run.out);
  std::map<std::string, std::string>& fields = listing.fields;

  const testhost::Plugin host(GetParam());
  const shell::PlugInfoStruct* info = host.info();
  const shell::PlugExtendedInfoStruct* ext = host.extendedInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(ext, nullptr);
  const char* name = reinterpret_cast<const char*>(info->pluginName);
  EXPECT_EQ(fields["name"], std::string(name, strnlen(name, 16)));
  EXPECT_EQ(fields["name"], stem(GetParam()));
  EXPECT_EQ(fields["unique id"], std::string(reinterpret_cast<const char*>(info->uniqueId), 4));
  EXPECT_EQ(fields["FreeFrame API"],
            std::to_string(info->apiMajorVersion) + "." + std::to_string(info->apiMinorVersion));
  EXPECT_EQ(fields["version"], std::to_string(ext->pluginMajorVersion) + "." + std::to_string(ext->pluginMinorVersion));
  EXPECT_EQ(fields["description"], ext->description);
  EXPECT_EQ(fields["about"], ext->about);
  std::string caps;
  for (uint32_t i = 0; i < shell::kCommonCapabilities.size(); ++i) {
    if (i != 0) caps += ' ';
    caps += std::to_string(host.capability(i));
  }
  EXPECT_EQ(fields["capabilities"], caps);

  const uint32_t count = host.parameterCount();
  EXPECT_EQ(fields["parameters"], std::to_string(count));
  ASSERT_EQ(listing.params.size(), count) << run.out;
  void* instance = host.instantiate(64, 64, shell::kBitDepth32);
  ASSERT_NE(instance, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("parameter " + std::to_string(i));
    const std::vector<std::string>& row = listing.params[i];
    ASSERT_EQ(row.size(), 6u) << "a malformed row";
    EXPECT_EQ(row[0], std::to_string(i));
    EXPECT_EQ(row[1], std::string(host.parameterName(i).c_str()));
    // The printed default and value read back as the very same floats.
    EXPECT_EQ(std::strtof(row[2].c_str(), nullptr), host.parameterDefault(i));
    EXPECT_EQ(std::strtof(row[3].c_str(), nullptr), host.parameter(instance, i));
    EXPECT_EQ(row[4], std::string(host.parameterDisplay(instance, i).c_str()));
    EXPECT_EQ(row[5], std::to_string(host.callNumber(shell::kGetParameterType, i).u32));
  }
  host.deInstantiate(instance);
  // Every deliverable closes its table with the two layout parameters.
  EXPECT_EQ(listing.layouts.size(), 2u);
  EXPECT_EQ(listing.layouts["3D Input Type"].size(), 10u);
  EXPECT_EQ(listing.layouts["3D Output Type"].size(), 49u);
}

// Settings first, then what the instance shows: by name, by index, and a
// layout by its name, against the same values set through plugMain.
TEST(ToolInfoSettings, ShowsTheValuesAfterTheSettings) {
  Scratch scratch;
  const ToolRun run = runTool(scratch, {"--info", QOV_TEST_SHELL_SO, "--set", "Test Level=0.5", "--set", "2=0.25",
                                        "--set", "3D Output Type=red-cyan"});
  ASSERT_EQ(run.status, 0) << run.err;
  const InfoListing listing = parseInfo(run.out);
  std::string redCyan;
  for (const auto& [name, value] : listing.layouts.at("3D Output Type")) {
    if (name == "red-cyan") redCyan = value;
  }
  ASSERT_FALSE(redCyan.empty()) << run.out;

  const testhost::Plugin host(QOV_TEST_SHELL_SO);
  void* instance = host.instantiate(64, 64, shell::kBitDepth32);
  ASSERT_NE(instance, nullptr);
  const std::map<std::string, float> set = {
      {"Test Level", 0.5f}, {"FX Amount", 0.25f}, {"3D Output Type", std::strtof(redCyan.c_str(), nullptr)}};
  for (const auto& [name, value] : set) {
    const int index = host.parameterIndex(name);
    ASSERT_GE(index, 0) << name;
    ASSERT_EQ(host.setParameter(instance, static_cast<uint32_t>(index), value), 0u);
  }
  ASSERT_EQ(listing.params.size(), host.parameterCount());
  for (uint32_t i = 0; i < host.parameterCount(); ++i) {
    const std::vector<std::string>& row = listing.params[i];
    SCOPED_TRACE(row[1]);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(std::strtof(row[3].c_str(), nullptr), host.parameter(instance, i));
    EXPECT_EQ(row[4], std::string(host.parameterDisplay(instance, i).c_str()));
    EXPECT_EQ(set.contains(row[1]), host.parameter(instance, i) != host.parameterDefault(i)) << "set, or at its default";
  }
  host.deInstantiate(instance);
}

// A layout parameter's value is shown with the name of the layout it selects
// as the plug-ins read it (the top of the slider selects the last one); any
// other value alone.
TEST(ToolInfoSettings, ALayoutValueShowsTheLayoutItSelects) {
  Scratch scratch;
  const struct {
    const char* parameter;
    const char* value;
    const char* shown;
  } cases[] = {
      {"3D Input Type", "0", "0 (frames)"},
      {"3D Input Type", "0.15", "0.15 (side-by-side)"},
      {"3D Input Type", "0.65", "0.65 (red-cyan)"},
      {"3D Input Type", "0.7", "0.7 (chromadepth)"},  // 10 x 0.7 is 7 in single precision
      {"3D Input Type", "1", "1 (undefined)"},
      {"3D Output Type", "0.2", "0.2 (red-green-4)"},
      {"3D Output Type", "0.85", "0.85 (green-purple)"},
      {"3D Output Type", "0.99", "0.99 (undefined)"},
      {"3D Output Type", "1", "1 (undefined)"},
      {"FX Amount", "0.5", "0.5"},
  };
  for (const auto& c : cases) {
    const std::string setting = std::string(c.parameter) + "=" + c.value;
    SCOPED_TRACE(setting);
    const ToolRun run = runTool(scratch, {"--info", QOV_TEST_SHELL_SO, "--set", setting});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string shown;
    for (const std::vector<std::string>& row : parseInfo(run.out).params) {
      if (row.size() == 6 && row[1] == c.parameter) shown = row[3];
    }
    EXPECT_EQ(shown, c.shown) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ToolInfo, ::testing::ValuesIn(deliverables()),
                         [](const auto& info) { return stem(info.param); });

// ---------------------------------------------------------------- layouts by name

TEST(ToolLayouts, EachLayoutIsListedOnceInSliderOrder) {
  Scratch scratch;
  const ToolRun run = runTool(scratch, {"--info", QOV_TEST_SHELL_SO});
  ASSERT_EQ(run.status, 0) << run.err;
  const InfoListing listing = parseInfo(run.out);
  for (const auto& [parameter, layouts] : listing.layouts) {
    SCOPED_TRACE(parameter);
    std::vector<std::string> names;
    float previous = 0.0f;
    for (const auto& [name, value] : layouts) {
      const float v = std::strtof(value.c_str(), nullptr);
      EXPECT_GT(v, previous) << name;
      EXPECT_LT(v, 1.0f) << name;
      previous = v;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name twice";
  }
}

// A name selects what the value documented for that layout selects, and
// different names select different frames.
TEST(ToolLayouts, ANameGivesTheFramesOfItsDocumentedValue) {
  Scratch scratch;
  const struct {
    const char* parameter;
    const char* name;
    const char* value;
  } cases[] = {
      {"3D Input Type", "side-by-side", "0.15"},  {"3D Input Type", "top-bottom", "0.25"},
      {"3D Input Type", "red-cyan", "0.65"},      {"3D Output Type", "side-by-side", "0.03"},
      {"3D Output Type", "red-cyan", "0.337"},    {"3D Output Type", "chromadepth", "0.949"},
  };
  std::map<std::string, std::string> seen;  // frames, by the parameter and name that gave them
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + "=" + c.name);
    const auto frame = [&](const std::string& value) {
      const ToolRun run = runTool(scratch, {QOV_TEST_SHELL_SO, "--size", "16x8", "--set",
                                            std::string(c.parameter) + "=" + value, "-o", "-"});
      EXPECT_EQ(run.status, 0) << run.err;
      return run.out;
    };
    const std::string byName = frame(c.name);
    ASSERT_EQ(byName.size(), 16u * 8 * 4);
    EXPECT_EQ(firstDifference(byName, frame(c.value)), -1);
    for (const auto& [other, frames] : seen) {
      if (other.starts_with(c.parameter)) {
        EXPECT_NE(frames, byName) << "the same frames as " << other;
      }
    }
    seen[std::string(c.parameter) + "=" + c.name] = byName;
  }
}

// ---------------------------------------------------------------- frames

// A deliverable, 24 or 32 bits, in place (code 3) or by copy (code 14).
using RunCase = std::tuple<std::string, int, bool>;

class ToolFrames : public ::testing::TestWithParam<RunCase> {
 protected:
  static constexpr const char* kSize = "96x54";
  static constexpr std::size_t kPixels = 96 * 54;

  std::vector<std::string> args(std::vector<std::string> extra) const {
    const auto& [plugin, bits, copy] = GetParam();
    std::vector<std::string> a = {plugin, "--bits", std::to_string(bits)};
    if (copy) a.push_back("--copy");
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  std::size_t frameBytes() const { return kPixels * static_cast<std::size_t>(std::get<1>(GetParam()) / 8); }
  int bits() const { return std::get<1>(GetParam()); }
  // -o PNG with the alpha the plug-in left; a 24-bit frame has none to keep.
  std::vector<std::string> toPngAsItIs(const std::string& png) const {
    std::vector<std::string> a = {"-o", png};
    if (bits() == 32) a.push_back("--keep-alpha");
    return a;
  }

  Scratch scratch;
};

// Three frames of the moving test card, with one parameter set by name: the
// same bytes twice, and the very frame the in-process test host gets from the
// plug-in for the card's first three frames and the same value (in place on a
// fresh copy of each card frame, or by copy into one output frame, as the tool
// runs them). The PNG is opaque, an RGB file, as a host shows the frame;
// --keep-alpha keeps the alpha the plug-in left in a 32-bit frame, which
// several leave below 255.
TEST_P(ToolFrames, ThreeFramesOnTheTestCardAreThoseOfTheInProcessHost) {
  const auto threeFramesTo = [&](const std::string& png, bool keepAlpha) {
    std::vector<std::string> extra = {"--size", kSize, "--set", "3D Output Type=0.337", "--frames", "3"};
    const std::vector<std::string> output = keepAlpha ? toPngAsItIs(png) : std::vector<std::string>{"-o", png};
    extra.insert(extra.end(), output.begin(), output.end());
    return runTool(scratch, args(extra));
  };
  for (const auto& [png, keepAlpha] : {std::pair{"a.png", false}, {"b.png", false}, {"alpha.png", true}}) {
    const ToolRun run = threeFramesTo(scratch.out(png), keepAlpha);
    ASSERT_EQ(run.status, 0) << png << ": " << run.err;
  }
  const std::string a = readFile(scratch.out("a.png"));
  EXPECT_EQ(pngColourType(a), 2);
  EXPECT_EQ(pngColourType(readFile(scratch.out("alpha.png"))), bits() == 32 ? 6 : 2);
  EXPECT_EQ(firstDifference(a, readFile(scratch.out("b.png"))), -1);

  const ToolRun card =
      runTool(scratch, {"-o", "-", "--size", kSize, "--bits", std::to_string(bits()), "--frames", "3"});
  ASSERT_EQ(card.status, 0) << card.err;
  ASSERT_EQ(card.out.size(), 3 * frameBytes());
  const auto& [plugin, bitsPerPixel, copy] = GetParam();
  const testhost::Plugin host(plugin);
  void* instance = host.instantiate(96, 54, bitsPerPixel == 32 ? shell::kBitDepth32 : shell::kBitDepth24);
  ASSERT_NE(instance, nullptr);
  const int outputType = host.parameterIndex("3D Output Type");
  ASSERT_GE(outputType, 0);
  ASSERT_EQ(host.setParameter(instance, static_cast<uint32_t>(outputType), 0.337f), 0u);
  std::string expected(frameBytes(), '\0');
  for (int k = 0; k < 3; ++k) {
    std::string input = card.out.substr(k * frameBytes(), frameBytes());
    auto* in = reinterpret_cast<uint8_t*>(input.data());
    if (copy) {
      ASSERT_EQ(host.processFrameCopy(instance, {in}, reinterpret_cast<uint8_t*>(expected.data())), 0u);
    } else {
      ASSERT_EQ(host.processFrame(instance, in), 0u);
      expected = input;
    }
  }
  host.deInstantiate(instance);
  ASSERT_NE(firstDifference(expected, card.out.substr(2 * frameBytes())), -1) << "the plug-in leaves the card as it is";
  EXPECT_EQ(firstDifference(decoded(scratch, scratch.out("alpha.png"), bits()), expected), -1);
  EXPECT_EQ(firstDifference(decoded(scratch, scratch.out("a.png"), bits()), opaque(expected, bits())), -1);
}

// The card's frames piped in raw give what the card run gives, alpha and all.
TEST_P(ToolFrames, RawPipeGivesTheFramesOfThePngPath) {
  const ToolRun card =
      runTool(scratch, {"-o", "-", "--size", kSize, "--bits", std::to_string(bits()), "--frames", "3"});
  ASSERT_EQ(card.status, 0) << card.err;
  ASSERT_EQ(card.out.size(), 3 * frameBytes());

  const ToolRun raw = runTool(scratch, args({"-i", "-", "--size", kSize, "-o", "-"}), card.out);
  ASSERT_EQ(raw.status, 0) << raw.err;
  ASSERT_EQ(raw.out.size(), 3 * frameBytes());
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const std::string png = scratch.out("frame" + std::to_string(k) + ".png");
    std::vector<std::string> extra = {"--size", kSize, "--frames", std::to_string(k)};
    for (const std::string& a : toPngAsItIs(png)) extra.push_back(a);
    const ToolRun still = runTool(scratch, args(extra));
    ASSERT_EQ(still.status, 0) << still.err;
    EXPECT_EQ(firstDifference(decoded(scratch, png, bits()), raw.out.substr((k - 1) * frameBytes(), frameBytes())), -1);
  }

  // Raw frames in, the last one out as a PNG.
  const std::string last = scratch.out("last.png");
  std::vector<std::string> extra = {"-i", "-", "--size", kSize};
  for (const std::string& a : toPngAsItIs(last)) extra.push_back(a);
  const ToolRun mixed = runTool(scratch, args(extra), card.out);
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(firstDifference(decoded(scratch, last, bits()), raw.out.substr(2 * frameBytes())), -1);
}

std::string runCaseName(const ::testing::TestParamInfo<RunCase>& info) {
  const auto& [plugin, bits, copy] = info.param;
  return stem(plugin) + "_" + std::to_string(bits) + (copy ? "_copy" : "_inPlace");
}

// Each deliverable at each depth it says it supports, in place and by copy;
// ToolCapabilities checks the refusal of the others.
std::vector<RunCase> supportedRuns() {
  std::vector<RunCase> runs;
  for (const std::string& plugin : deliverables()) {
    const testhost::Plugin host(plugin);
    for (int bits : {24, 32}) {
      if (host.capability(bits == 32 ? 2 : 1) == 0) continue;
      for (bool copy : {false, true}) runs.emplace_back(plugin, bits, copy);
    }
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ToolFrames, ::testing::ValuesIn(supportedRuns()), runCaseName);

// ---------------------------------------------------------------- bad input

// Exit status: 1 a failed run, 2 a command line that cannot run as written.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct BadInput {
  const char* what;
  std::vector<std::string> args;  // {dir} is the scratch folder, {out} its output folder
  std::string input;              // standard input
  int status;
  std::string message;                   // {dir} and {out} as in args
  rlim_t fileSizeLimit = RLIM_INFINITY;  // the child's, in bytes
};

// Lowers the file size limit that children started meanwhile inherit, with
// SIGXFSZ ignored: a write past it then fails as a write to a full disk does,
// with a reason of its own.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(bytes, saved_.rlim_cur);
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*previous_)(int);
  rlimit saved_{};
};

std::string expand(std::string text, const Scratch& scratch) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", scratch.root().string()},
                                   {"{out}", (scratch.root() / "out").string()}}) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

std::vector<std::string> expand(const std::vector<std::string>& args, const Scratch& scratch) {
  std::vector<std::string> out;
  for (const std::string& a : args) out.push_back(expand(a, scratch));
  return out;
}

TEST(ToolErrors, EachBadInputIsReportedAndNothingIsWritten) {
  Scratch scratch;
  writeFile(scratch.root() / "fake.so", "#!/bin/sh\necho not a shared object\n");
  writeFile(scratch.root() / "text.png", "This is a line of text and not a picture at all.\n");
  writeFile(scratch.root() / "garbage.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\x42'));
  writeFile(scratch.root() / "empty.png", "");
  const ToolRun card = runTool(scratch, {"--size", "40x20", "-o", (scratch.root() / "card.png").string()});
  ASSERT_EQ(card.status, 0) << card.err;
  const std::string png = readFile(scratch.root() / "card.png");
  writeFile(scratch.root() / "truncated.png", png.substr(0, png.size() / 2));
  std::string damaged = png;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
  writeFile(scratch.root() / "damaged.png", damaged);
  fs::create_directories(scratch.root() / "plugins");
  for (const char* name : {"Qov3DB.so", "Qov3DA.so"}) fs::copy_file(QOV_TEST_SHELL_SO, scratch.root() / "plugins" / name);
  fs::create_symlink("/dev/full", scratch.root() / "full.png");  // a disk with no space left
  const std::string shell = QOV_TEST_SHELL_SO;
  const std::string refuser = QOV_TOOL_REFUSER_SO;

  const std::vector<BadInput> cases = {
      {"a text file as plug-in", {"{dir}/fake.so", "-o", "{out}/x.png"}, "", kFailed, "is not a FreeFrame plug-in"},
      {"a shared object without plugMain", {QOV_TOOL_NO_ENTRY_SO, "-o", "{out}/x.png"}, "", kFailed, "exports no plugMain"},
      // A path that names nothing is as wrong as a name the folder does not hold.
      {"a missing plug-in", {"{dir}/missing.so", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: {dir}/missing.so: no such file; {dir} holds fake.so\n"},
      {"a plug-in name the folder does not hold",
       {"Qov3DC", "--plugin-dir", "{dir}/plugins", "-o", "{out}/x.png"},
       "",
       kUsage,
       "no plug-in named \"Qov3DC\" in {dir}/plugins; it holds Qov3DA, Qov3DB"},
      {"a plug-in name the folder does not hold, --info",
       {"--info", "Qov3DC", "--plugin-dir", "{dir}/plugins"},
       "",
       kUsage,
       "no plug-in named \"Qov3DC\""},
      // A plug-in folder that is not there is as wrong as a name it does not hold.
      {"a plug-in name and no plug-in folder",
       {"Qov3DA", "--plugin-dir", "{dir}/none", "-o", "{out}/x.png"},
       "",
       kUsage,
       "no plug-in named \"Qov3DA\": there is no plug-in folder {dir}/none; build the plug-ins, or give --plugin-dir "
       "or a path\n"},
      // What a script's unset variable gives: no plug-in would run, and the
      // frames would pass through unchanged.
      {"an empty plug-in", {"", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: \"\" names no plug-in: give a plug-in's name (Qov3DMorph1) or its path\n"},
      {"an empty plug-in, raw frames",
       {"", "-i", "-", "--size", "8x8", "-o", "-"},
       std::string(8 * 8 * 4, 'x'),
       kUsage,
       "qov-host: \"\" names no plug-in"},
      // What only a run of one plug-in uses, the gallery would pass over. Each
      // run would be small and write into {out}/g.
      {"--set with the gallery",
       {"--gallery", "{out}/g", "--plugin-dir", "{dir}/plugins", "--size", "16x8", "--frames", "1", "--set",
        "No Such Thing=7"},
       "",
       kUsage,
       "qov-host: --set applies to a run of one plug-in, not to --gallery: the gallery renders every deliverable at "
       "its defaults and in layouts of its own\n"},
      {"--input with the gallery",
       {"--input", "{dir}/card.png", "--gallery", "{out}/g", "--plugin-dir", "{dir}/plugins", "--size", "16x8",
        "--frames", "1"},
       "",
       kUsage,
       "qov-host: --input applies to a run of one plug-in, not to --gallery: the gallery renders the test card\n"},
      {"-o with the gallery",
       {"--gallery", "{out}/g", "--plugin-dir", "{dir}/plugins", "-o", "{out}/x.png", "--size", "16x8", "--frames",
        "1"},
       "",
       kUsage,
       "qov-host: -o applies to a run of one plug-in, not to --gallery: the gallery's folder goes after --gallery\n"},
      {"--copy with the gallery",
       {"--gallery", "{out}/g", "--plugin-dir", "{dir}/plugins", "--size", "16x8", "--frames", "1", "--copy"},
       "",
       kUsage,
       "qov-host: --copy applies to a run of one plug-in, not to --gallery\n"},
      {"the gallery and no plug-in folder",
       {"--gallery", "{out}/g", "--plugin-dir", "{dir}/none"},
       "",
       kUsage,
       "there is no plug-in folder {dir}/none; build the plug-ins, or give --plugin-dir\n"},
      {"--info of a text file", {"--info", "{dir}/fake.so"}, "", kFailed, "is not a FreeFrame plug-in"},
      // What only a run of frames uses, --info would pass over; 64 x 64 at a
      // depth the plug-in takes is all it instantiates.
      {"-o with --info", {"--info", shell, "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: -o applies to a run of frames, not to --info, which prints on standard output\n"},
      {"--input with --info", {"--input", "{dir}/card.png", "--info", shell}, "", kUsage,
       "qov-host: --input applies to a run of frames, not to --info, which runs none\n"},
      {"--frames with --info", {"--info", shell, "--frames", "3"}, "", kUsage,
       "qov-host: --frames applies to a run of frames, not to --info, which runs none\n"},
      {"--copy with --info", {"--info", shell, "--copy"}, "", kUsage,
       "qov-host: --copy applies to a run of frames, not to --info, which runs none\n"},
      {"--size with --info", {"--info", shell, "--size", "16x8"}, "", kUsage,
       "qov-host: --size applies to a run of frames, not to --info, which runs none\n"},
      {"a depth the plug-in does not support with --info",
       {"--info", std::string(QOV_PLUGIN_DIR) + "/Qov3DBrushes1.so", "--bits", "24"},
       "",
       kUsage,
       "qov-host: --bits applies to a run of frames, not to --info, which runs none\n"},
      // Memory is named as the likely cause only where a frame is large.
      {"frame size refused",
       {refuser, "--size", "65x8", "-o", "{out}/x.png"},
       "",
       kFailed,
       "QovToolRefuser refused a 65 x 8 frame at 32 bits (instantiate answered failure)\n"},
      {"a large frame refused",
       {refuser, "--size", "16384x16384", "-o", "{out}/x.png"},
       "",
       kFailed,
       "QovToolRefuser refused a 16384 x 16384 frame at 32 bits (instantiate answered failure); one frame needs "
       "1073741824 bytes and a plug-in keeps many buffers of that size, so a lack of memory is the likely cause\n"},
      {"frame size refused, raw",
       {refuser, "-i", "-", "--size", "65x8", "-o", "-"},
       std::string(65 * 8 * 4, '\0'),
       kFailed,
       "refused a 65 x 8 frame"},
      {"an unknown parameter name",
       {shell, "--set", "No Such Thing=0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "unknown parameter \"No Such Thing\"; Qov3DTestShell has \"Test Level\""},
      // Quotes the shell did not take: a name within them is named without them.
      {"a parameter name in quotes",
       {shell, "--set", "\"FX Amount\"=0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: unknown parameter \"\\\"FX Amount\\\"\": the quotes belong to the shell; write --set "
       "\"FX Amount=0.5\"\n"},
      {"a parameter name and a layout name in single quotes",
       {shell, "--set", "'3D Output Type'='red-cyan'", "-o", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: unknown parameter \"'3D Output Type'\": the quotes belong to the shell; write --set "
       "\"3D Output Type=red-cyan\"\n"},
      {"a name in quotes that is no parameter without them either",
       {shell, "--set", "\"No Such Thing\"=0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: unknown parameter \"\\\"No Such Thing\\\"\": the quotes belong to the shell, and without them: "
       "unknown parameter \"No Such Thing\"; Qov3DTestShell has \"Test Level\""},
      {"a parameter name in the wrong case",
       {shell, "--set", "fx amount=0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "unknown parameter \"fx amount\""},
      {"a parameter index past the last",
       {shell, "--set", "9=0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "Qov3DTestShell has no parameter 9"},
      {"a value that is no number",
       {shell, "--set", "FX Amount=half", "-o", "{out}/x.png"},
       "",
       kUsage,
       "\"half\" is not a number"},
      {"a layout name for another parameter",
       {shell, "--set", "FX Amount=red-cyan", "-o", "{out}/x.png"},
       "",
       kUsage,
       "\"red-cyan\" is not a number"},
      {"a layout name there is not",
       {shell, "--set", "3D Output Type=purple", "-o", "{out}/x.png"},
       "",
       kUsage,
       "\"purple\" is not a number nor a layout name"},
      {"a value above 1", {shell, "--set", "FX Amount=1.5", "-o", "{out}/x.png"}, "", kUsage, "from 0 to 1, not 1.5"},
      {"a value below 0", {shell, "--set", "2=-0.01", "-o", "{out}/x.png"}, "", kUsage, "from 0 to 1, not -0.01"},
      {"not a number", {shell, "--set", "FX Amount=nan", "-o", "{out}/x.png"}, "", kUsage, "from 0 to 1, not nan"},
      {"infinity", {shell, "--set", "FX Amount=inf", "-o", "{out}/x.png"}, "", kUsage, "from 0 to 1, not inf"},
      {"a refused value in --info", {"--info", shell, "--set", "FX Amount=2"}, "", kUsage, "from 0 to 1, not 2"},
      {"a setting without a value",
       {shell, "--set", "FX Amount", "-o", "{out}/x.png"},
       "",
       kUsage,
       "expected NAME=VALUE"},
      {"a setting without its quotes",
       {shell, "--set", "FX", "Amount=0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set took \"FX\" and \"Amount=0.5\" came apart: a setting with spaces needs quotes, as in "
       "--set \"FX Amount=0.5\"\n"},
      {"a setting with its value as a word of its own",
       {shell, "--set", "FX Amount", "0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set \"FX Amount\" has no =VALUE: the value goes after \"=\", as in --set \"FX Amount=0.5\"\n"},
      {"a setting in words, a layout name last, before the plug-in",
       {"--set", "3D", "Output", "Type", "red-cyan", shell, "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set \"3D Output Type\" has no =VALUE: the value goes after \"=\", as in --set \"3D Output Type=red-cyan\"\n"},
      {"a setting with its \"=\" as a word of its own",
       {shell, "--set", "FX", "Amount", "=", "0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set took \"FX\" and \"Amount = 0.5\" came apart: a setting with spaces needs quotes, as in "
       "--set \"FX Amount=0.5\"\n"},
      // "=" with spaces around it inside the quotes: they belong to the name.
      {"a setting with spaces around its \"=\"",
       {shell, "--set", "FX Amount = 0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set \"FX Amount = 0.5\": \"FX Amount \" with its spaces is no parameter's name; write --set "
       "\"FX Amount=0.5\"\n"},
      // Words that make no one setting get the form, not a guess at it.
      {"a setting in words with two values",
       {shell, "--set", "FX", "Amount", "0.5", "1", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set took \"FX\" alone, followed by \"Amount 0.5 1\": a setting is one word, NAME=VALUE, in quotes where it "
       "has spaces\n"},
      {"a setting in words with \"==\"",
       {shell, "--set", "FX", "Amount", "==", "0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set took \"FX\" alone, followed by \"Amount == 0.5\": a setting is one word, NAME=VALUE, in quotes where it "
       "has spaces\n"},
      {"an empty setting and a value",
       {shell, "--set", "", "0.5", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set \"\" names no parameter: a setting is NAME=VALUE or INDEX=VALUE\n"},
      // A number within a name is no value.
      {"a setting in words with a number in its name",
       {"--set", "Eye", "1", "Offset", "X", "0.5", shell, "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set \"Eye 1 Offset X\" has no =VALUE: the value goes after \"=\", as in --set \"Eye 1 Offset X=0.5\"\n"},
      {"a setting without its quotes, before the plug-in",
       {"--set", "3D", "Output", "Type=red-cyan", shell, "-o", "{out}/x.png"},
       "",
       kUsage,
       "--set took \"3D\" and \"Output Type=red-cyan\" came apart: a setting with spaces needs quotes, as in "
       "--set \"3D Output Type=red-cyan\"\n"},
      {"garbage after a PNG signature",
       {shell, "-i", "{dir}/garbage.png", "-o", "{out}/x.png"},
       "",
       kFailed,
       "garbage.png is not a valid PNG"},
      {"a truncated PNG",
       {shell, "-i", "{dir}/truncated.png", "-o", "{out}/x.png"},
       "",
       kFailed,
       "truncated.png is not a valid PNG"},
      {"a PNG with one damaged byte",
       {shell, "-i", "{dir}/damaged.png", "-o", "{out}/x.png"},
       "",
       kFailed,
       "damaged.png is not a valid PNG"},
      {"a text file as PNG",
       {shell, "-i", "{dir}/text.png", "-o", "{out}/x.png"},
       "",
       kFailed,
       "{dir}/text.png is not a PNG file: it does not begin with the PNG signature\n"},
      {"a missing PNG", {shell, "-i", "{dir}/missing.png", "-o", "{out}/x.png"}, "", kFailed, "cannot open"},
      {"a folder as input", {shell, "-i", "{dir}", "-o", "{out}/x.png"}, "", kFailed, "{dir} is a folder, not a PNG file"},
      {"a folder as input, raw out", {"-i", "{dir}/", "-o", "-"}, "", kFailed, "{dir}/ is a folder, not a PNG file"},
      {"an empty file as input", {shell, "-i", "{dir}/empty.png", "-o", "{out}/x.png"}, "", kFailed,
       "{dir}/empty.png is empty, not a PNG file"},
      // Opens, and every read of it fails, for any user.
      {"an unreadable file as input", {shell, "-i", "/proc/self/mem", "-o", "{out}/x.png"}, "", kFailed,
       "cannot read /proc/self/mem: Input/output error"},
      {"a short read, raw out",
       {shell, "-i", "-", "--size", "8x8", "-o", "-"},
       std::string(100, 'x'),
       kFailed,
       "short read: frame 1 of standard input has 100 of its 256 bytes (8 x 8 at 32 bits)"},
      {"a short read, 24 bits",
       {shell, "-i", "-", "--size", "8x8", "--bits", "24", "-o", "-"},
       std::string(191, 'x'),
       kFailed,
       "short read: frame 1 of standard input has 191 of its 192 bytes (8 x 8 at 24 bits)"},
      {"a short read, PNG out",
       {shell, "-i", "-", "--size", "8x8", "-o", "{out}/x.png"},
       std::string(256 + 10, 'x'),
       kFailed,
       "short read: frame 2 of standard input has 10 of its 256 bytes"},
      {"empty standard input",
       {shell, "-i", "-", "--size", "8x8", "-o", "-"},
       "",
       kFailed,
       "qov-host: standard input held no frame: the program upstream gave nothing\n"},
      {"a failed frame",
       {refuser, "--size", "8x8", "--set", "Fail Later=1", "--frames", "3", "-o", "{out}/x.png"},
       "",
       kFailed,
       "QovToolRefuser failed frame 2 (processFrame answered failure)"},
      // Memory is named as the likely cause of a failed first frame only where
      // the frame is large, as for a refused one.
      {"a failed first frame",
       {QOV_TOOL_NARROW_SO, "--bits", "24", "--size", "16x8", "--set", "Fail First=1", "-o", "{out}/x.png"},
       "",
       kFailed,
       "qov-host: QovToolNarrow failed frame 1 (processFrame answered failure)\n"},
      {"a large failed first frame",
       {QOV_TOOL_NARROW_SO, "--bits", "24", "-i", "-", "--size", "16384x1366", "--set", "Fail First=1", "-o", "-"},
       std::string(std::size_t{16384} * 1366 * 3, '\0'),
       kFailed,
       "qov-host: QovToolNarrow failed frame 1 (processFrame answered failure); one frame needs 67141632 bytes and a "
       "plug-in keeps many buffers of that size, so a lack of memory is the likely cause\n"},
      {"a failed frame, by copy",
       {refuser, "--copy", "--size", "8x8", "--set", "0=1", "--frames", "3", "-o", "{out}/x.png"},
       "",
       kFailed,
       "failed frame 2 (processFrameCopy answered failure)"},
      // The same two runs into a folder that does not exist: refused before
      // the first frame, so neither failure above is reached.
      {"an output folder that does not exist",
       {refuser, "--size", "8x8", "--set", "Fail Later=1", "--frames", "3", "-o", "{out}/none/x.png"},
       "",
       kFailed,
       "cannot write {out}/none/x.png: No such file or directory"},
      {"an output folder that does not exist, raw in",
       {shell, "-i", "-", "--size", "8x8", "-o", "{out}/none/x.png"},
       std::string(256 + 10, 'x'),
       kFailed,
       "cannot write {out}/none/x.png"},
      // A full disk, and another write error with its reason: a device is
      // written in place, a file through a temporary one that goes again.
      {"a full disk", {shell, "--size", "8x8", "-o", "{dir}/full.png"}, "", kFailed,
       "cannot write {dir}/full.png: No space left on device\n"},
      {"a file larger than the limit",
       {shell, "--size", "96x54", "-o", "{out}/x.png"},
       "",
       kFailed,
       "cannot write {out}/x.png: File too large\n",
       512},
      {"--keep-alpha with raw output", {shell, "--keep-alpha", "-o", "-"}, "", kUsage,
       "--keep-alpha applies to -o FILE.png; raw frames keep their alpha anyway"},
      {"--keep-alpha at 24 bits", {"--keep-alpha", "--bits", "24", "-o", "{out}/x.png"}, "", kUsage,
       "--keep-alpha applies to 32-bit frames; at --bits 24 there is no alpha to keep\n"},
      {"--keep-alpha with the gallery", {"--gallery", "{out}/g", "--keep-alpha"}, "", kUsage,
       "--keep-alpha applies to -o FILE.png, not to --gallery"},
      {"raw input without a size", {shell, "-i", "-", "-o", "-"}, "", kUsage, "raw input needs --size"},
      {"an output that is no PNG", {shell, "-o", "{out}/x.jpg"}, "", kUsage, "is neither a .png file nor -"},
      {"no output", {shell}, "", kUsage, "no output"},
      {"no frames", {shell, "--frames", "0", "-o", "{out}/x.png"}, "", kUsage, "--frames must be at least 1"},
      {"minus one frame", {shell, "--frames", "-1", "-o", "{out}/x.png"}, "", kUsage, "--frames wants a whole number"},
      {"more frames than a count holds",
       {shell, "--frames", "99999999999999999999", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--frames 99999999999999999999 is too large: at most 18446744073709551615\n"},
      {"no gallery frames", {"--gallery", "{out}/g", "--frames", "0"}, "", kUsage, "--frames must be at least 1"},
      {"an unknown option", {shell, "--fast", "-o", "{out}/x.png"}, "", kUsage, "unknown option --fast"},
      {"a bit depth the tool does not have",
       {shell, "--bits", "16", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--bits is 24 or 32"},
      {"a malformed size", {shell, "--size", "12by8", "-o", "{out}/x.png"}, "", kUsage, "--size wants WIDTHxHEIGHT"},
      {"a zero size", {shell, "--size", "0x8", "-o", "{out}/x.png"}, "", kUsage, "each side is from 1 to 16384"},
      {"a side above the limit", {shell, "--size", "8x16385", "-o", "{out}/x.png"}, "", kUsage, "from 1 to 16384"},
      {"a side larger than a count holds",
       {shell, "--size", "99999999999999999999x8", "-o", "{out}/x.png"},
       "",
       kUsage,
       "--size 99999999999999999999x8 is out of range: each side is from 1 to 16384\n"},
      // An empty word is what a script's unset variable gives: never the
      // option left out, which would run on the wrong input or folder.
      {"an empty input", {"-i", "", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: -i \"\" names no input: give FILE.png, or - for raw frames; leave -i out for the test card\n"},
      {"an empty output", {shell, "--output", ""}, "", kUsage,
       "qov-host: --output \"\" names no output: give FILE.png, or - for raw frames\n"},
      {"an empty size", {"--size", "", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: --size \"\" names no size: give WIDTHxHEIGHT\n"},
      {"an empty bit depth", {"--bits", "", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: --bits \"\" names no depth: give 24 or 32\n"},
      {"an empty frame count", {"--frames", "", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: --frames \"\" names no count: give a whole number\n"},
      {"an empty plug-in folder", {"Qov3DA", "--plugin-dir", "", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: --plugin-dir \"\" names no folder: give the folder of the plug-ins\n"},
      // With no plug-in folder there: a tool that read "" as no folder given
      // fails on that, and writes nothing into the default gallery.
      {"an empty gallery folder", {"--gallery", "", "--plugin-dir", "{dir}/none"}, "", kUsage,
       "qov-host: --gallery \"\" names no folder: give a folder, or no word after --gallery for the default one\n"},
      // An option that takes one word, given again, would leave its first word
      // unused, whatever that names.
      {"-i twice, the first naming no file",
       {"-i", "{dir}/missing.png", "-i", "{dir}/card.png", "-o", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: -i is given twice (-i {dir}/missing.png, then -i {dir}/card.png): it takes one word\n"},
      {"-i, then --input",
       {"-i", "{dir}/card.png", "--input", "{dir}/card.png", "-o", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: --input is given twice (-i {dir}/card.png, then --input {dir}/card.png): it takes one word\n"},
      {"-o twice, the first into no folder",
       {"-o", "{out}/none/x.png", "--output", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: --output is given twice (-o {out}/none/x.png, then --output {out}/x.png): it takes one word\n"},
      {"--size twice", {"--size", "8x8", "-o", "{out}/x.png", "--size", "16x8"}, "", kUsage,
       "qov-host: --size is given twice (--size 8x8, then --size 16x8): it takes one word\n"},
      {"--bits twice", {"--bits", "24", "--bits", "32", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: --bits is given twice (--bits 24, then --bits 32): it takes one word\n"},
      {"--frames twice", {"--frames", "2", "--frames", "1", "-o", "{out}/x.png"}, "", kUsage,
       "qov-host: --frames is given twice (--frames 2, then --frames 1): it takes one word\n"},
      {"--plugin-dir twice",
       {"Qov3DA", "--plugin-dir", "{dir}/none", "--plugin-dir", "{dir}/plugins", "-o", "{out}/x.png"},
       "",
       kUsage,
       "qov-host: --plugin-dir is given twice (--plugin-dir {dir}/none, then --plugin-dir {dir}/plugins): it takes "
       "one word\n"},
      {"--gallery twice",
       {"--gallery", "--gallery", "{out}/g", "--plugin-dir", "{dir}/plugins", "--size", "16x8", "--frames", "1"},
       "",
       kUsage,
       "qov-host: --gallery is given twice (--gallery, then --gallery {out}/g): it takes one word\n"},
      {"a huge raw frame",
       {shell, "-i", "-", "--size", "30000x30000", "-o", "-"},
       "",
       kUsage,
       "--size 30000x30000 is out of range: each side is from 1 to 16384"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileSizeLimit> limit;
    if (c.fileSizeLimit != RLIM_INFINITY) limit.emplace(c.fileSizeLimit);
    const ToolRun run = runTool(scratch, expand(c.args, scratch), c.input);
    limit.reset();
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.err.starts_with("qov-host: ")) << run.err;
    EXPECT_NE(run.err.find(expand(c.message, scratch)), std::string::npos) << run.err;
    if (c.status == kFailed) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    }
    EXPECT_EQ(run.out.size(), 0u);
    EXPECT_TRUE(scratch.written().empty()) << scratch.written().front();
    // A file written by mistake fails its own case, not every case after it.
    for (const auto& e : fs::directory_iterator(scratch.root() / "out")) fs::remove_all(e.path());
  }
}

// A host asks first: a depth or processFrameCopy that a plug-in says it does
// not support is refused with one line and exit status 2, before anything is
// written, whatever instantiate would answer (QovToolNarrow creates every
// instance it is asked for, and the deliverables below take 24-bit video).
TEST(ToolCapabilities, WhatAPlugInSaysItDoesNotSupportIsRefused) {
  Scratch scratch;
  const std::string dir = QOV_PLUGIN_DIR;
  const struct {
    std::string plugin;
    int bits;
    bool copy;
    std::string line;
  } cases[] = {
      {dir + "/Qov3DBrushes1.so", 24, false, "Qov3DBrushes1 does not support 24-bit video; run it with --bits 32"},
      {dir + "/Qov3DEchoLoop1.so", 24, true, "Qov3DEchoLoop1 does not support 24-bit video; run it with --bits 32"},
      {dir + "/Qov3DSprocket1.so", 24, false, "Qov3DSprocket1 does not support 24-bit video; run it with --bits 32"},
      {QOV_TOOL_REFUSER_SO, 24, false, "QovToolRefuser does not support 24-bit video; run it with --bits 32"},
      {QOV_TOOL_NARROW_SO, 32, false, "QovToolNarrow does not support 32-bit video; run it with --bits 24"},
      {QOV_TOOL_NARROW_SO, 24, true, "QovToolNarrow does not support processFrameCopy; run it without --copy"},
  };
  for (const auto& c : cases) {
    for (const char* output : {"png", "raw"}) {
      SCOPED_TRACE(c.line + ", " + output);
      std::vector<std::string> args = {c.plugin, "--bits", std::to_string(c.bits), "--size", "16x8", "--frames", "2",
                                       "-o", std::string(output) == "png" ? scratch.out("x.png") : "-"};
      if (c.copy) args.push_back("--copy");
      const ToolRun run = runTool(scratch, args);
      EXPECT_EQ(run.status, kUsage);
      EXPECT_EQ(run.err, "qov-host: " + c.line + "\n");
      EXPECT_EQ(run.out.size(), 0u);
      EXPECT_TRUE(scratch.written().empty()) << scratch.written().front();
    }
  }
  // What the narrow one does support runs.
  const ToolRun narrow = runTool(scratch, {QOV_TOOL_NARROW_SO, "--bits", "24", "--size", "16x8", "-o", "-"});
  EXPECT_EQ(narrow.status, 0) << narrow.err;
  EXPECT_EQ(narrow.out.size(), 16u * 8 * 3);

  // The table holds every depth a deliverable says it lacks.
  for (const std::string& plugin : deliverables()) {
    const testhost::Plugin host(plugin);
    for (int bits : {24, 32}) {
      if (host.capability(bits == 32 ? 2 : 1) != 0) continue;
      EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                              [&](const auto& c) { return c.plugin == plugin && c.bits == bits; }))
          << stem(plugin) << " at " << bits << " bits is not in the table";
    }
  }
}

// A word without "/" and ".so" is a plug-in's name, found in the plug-in
// folder alone: a folder or a file of that name where the tool runs (the
// gallery makes such a folder) is not loaded in its place. A word with either
// is a path, taken as it is.
TEST(ToolPluginNames, ANameIsLookedUpInThePluginFolderAlone) {
  Scratch scratch;
  const fs::path plugins = scratch.root() / "plugins";
  fs::create_directories(plugins);
  fs::copy_file(QOV_TEST_SHELL_SO, plugins / "Qov3DStandIn1.so");
  const ToolRun direct = runTool(scratch, {QOV_TEST_SHELL_SO, "--size", "8x8", "-o", "-"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const fs::path here = scratch.root() / "Qov3DStandIn1";
  const struct {
    const char* what;
    bool folder;
    std::string asPath;  // what the path ./Qov3DStandIn1 answers
  } cases[] = {
      {"a folder", true, "./Qov3DStandIn1 is a folder, not a FreeFrame plug-in\n"},
      {"an empty file", false, "./Qov3DStandIn1 is not a FreeFrame plug-in: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " named like the plug-in where the tool runs");
    fs::remove_all(here);
    if (c.folder) {
      fs::create_directories(here);
    } else {
      writeFile(here, "");
    }
    const ToolRun byName =
        runTool(scratch, {"Qov3DStandIn1", "--plugin-dir", plugins.string(), "--size", "8x8", "-o", "-"});
    EXPECT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(firstDifference(byName.out, direct.out), -1);
    const ToolRun byPath = runTool(scratch, {"./Qov3DStandIn1", "--size", "8x8", "-o", "-"});
    EXPECT_EQ(byPath.status, kFailed);
    EXPECT_TRUE(byPath.err.starts_with("qov-host: " + c.asPath)) << byPath.err;
  }
}

// A word with ".so" and no "/" is a path in the current folder. Where nothing
// is there, the name without ".so" was most likely meant: a wrong command line,
// whose answer says what that name loads, or, as for any name, what the
// plug-in folder holds. A file that is there is loaded.
TEST(ToolPluginNames, ANameWithSoWhereNoFileIsSaysWhatTheNameWithoutItLoads) {
  Scratch scratch;
  const fs::path plugins = scratch.root() / "plugins";
  fs::create_directories(plugins);
  fs::copy_file(QOV_TEST_SHELL_SO, plugins / "Qov3DStandIn1.so");
  const std::string more = "\nqov-host --help tells more.\n";
  const struct {
    const char* word;
    std::string err;
  } cases[] = {
      {"Qov3DStandIn1.so", "qov-host: Qov3DStandIn1.so: no such file here; its name without .so, Qov3DStandIn1, names "
                           "the plug-in in " + plugins.string() + more},
      {"Qov3DOther1.so", "qov-host: Qov3DOther1.so: no such file here, and no plug-in named \"Qov3DOther1\" in " +
                             plugins.string() + "; it holds Qov3DStandIn1" + more},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.word, "--size", "8x8", "-o", "-"}, std::vector<std::string>{"--info", c.word}}) {
      std::vector<std::string> withFolder = args;
      withFolder.insert(withFolder.end(), {"--plugin-dir", plugins.string()});
      const ToolRun run = runTool(scratch, withFolder);
      EXPECT_EQ(run.status, kUsage);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
    }
  }
  fs::copy_file(QOV_TEST_SHELL_SO, scratch.root() / "Qov3DStandIn1.so");
  const ToolRun here = runTool(scratch, {"--info", "Qov3DStandIn1.so", "--plugin-dir", plugins.string()});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(parseInfo(here.out).fields["file"], "Qov3DStandIn1.so");
}

// A path (a word with "/") that names nothing is a wrong command line, as a
// name the plug-in folder does not hold is: the answer says what is there,
// the same path with .so or what its folder holds, for a run and --info alike.
TEST(ToolPluginNames, APathThatNamesNoFileSaysWhatIsThere) {
  Scratch scratch;
  const fs::path plugins = scratch.root() / "plugins";
  fs::create_directories(plugins);
  fs::create_directories(scratch.root() / "empty");
  fs::copy_file(QOV_TEST_SHELL_SO, plugins / "Qov3DStandIn2.so");
  fs::copy_file(QOV_TEST_SHELL_SO, plugins / "Qov3DStandIn1.so");
  const std::string dir = plugins.string();
  const struct {
    std::string path;
    std::string line;
  } cases[] = {
      {dir + "/Qov3DStandIn1", dir + "/Qov3DStandIn1: no such file, but " + dir + "/Qov3DStandIn1.so is there"},
      {"plugins/Qov3DStandIn2", "plugins/Qov3DStandIn2: no such file, but plugins/Qov3DStandIn2.so is there"},
      {dir + "/Qov3DOther1", dir + "/Qov3DOther1: no such file; " + dir + " holds Qov3DStandIn1.so, Qov3DStandIn2.so"},
      {dir + "/Qov3DOther1.so", dir + "/Qov3DOther1.so: no such file; " + dir +
                                    " holds Qov3DStandIn1.so, Qov3DStandIn2.so"},
      {"./Qov3DStandIn1.so", "./Qov3DStandIn1.so: no such file; the current folder holds no .so file"},
      {"empty/Qov3DStandIn1", "empty/Qov3DStandIn1: no such file; empty holds no .so file"},
      {"none/Qov3DStandIn1.so", "none/Qov3DStandIn1.so: no such file, and there is no folder none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.path, "--size", "8x8", "-o", scratch.out("x.png")},
          std::vector<std::string>{"--info", c.path}}) {
      const ToolRun run = runTool(scratch, args);
      EXPECT_EQ(run.status, kUsage);
      EXPECT_EQ(run.err, "qov-host: " + c.line + "\nqov-host --help tells more.\n");
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(scratch.written().empty());
    }
  }
}

// Usage on request on standard output; without any argument on standard
// error, as a usage error.
TEST(ToolUsage, PrintedForHelpAndForNoArguments) {
  Scratch scratch;
  const struct {
    std::vector<std::string> args;
    int status;
    bool onStandardOutput;
  } cases[] = {{{}, kUsage, false}, {{"--help"}, 0, true}, {{"-h"}, 0, true}, {{"Qov3DMorph1", "--help"}, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args.back());
    const ToolRun run = runTool(scratch, c.args);
    EXPECT_EQ(run.status, c.status);
    const std::string& usage = c.onStandardOutput ? run.out : run.err;
    EXPECT_TRUE(usage.starts_with("usage:\n")) << usage;
    EXPECT_NE(usage.find("Exit status: 0 done, 1 the run failed, 2 the command line is wrong"), std::string::npos);
    EXPECT_EQ((c.onStandardOutput ? run.err : run.out).size(), 0u);
  }
}

// Raw frames stream out as they are done: a later failure keeps the whole
// frames before it and never writes a partial one.
TEST(ToolErrors, FailureAfterWholeRawFramesKeepsOnlyThose) {
  Scratch scratch;
  const std::string frame(8 * 8 * 4, '\x5a');
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    const char* message;
  } cases[] = {
      {"short second frame",
       {QOV_TEST_SHELL_SO, "-i", "-", "--size", "8x8", "-o", "-"},
       frame + frame.substr(9),
       "short read: frame 2"},
      {"failed second frame",
       {QOV_TOOL_REFUSER_SO, "--set", "Fail Later=1", "-i", "-", "--size", "8x8", "-o", "-"},
       frame + frame,
       "failed frame 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun one = runTool(scratch, c.args, frame);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(one.out.size(), frame.size());
    const ToolRun run = runTool(scratch, c.args, c.input);
    EXPECT_GT(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(firstDifference(run.out, one.out), -1) << "the first frame, as a run of it alone gives it";
  }
}

// ---------------------------------------------------------------- progress

// Not on a terminal (a log, a pipe): whole lines only, no carriage return to
// collide with another program's progress.
TEST(ToolProgress, WholeLinesOnlyForMoreThanOneFrame) {
  Scratch scratch;
  const std::string frame(8 * 8 * 4, '\x11');
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> shown;  // the lines of standard error, up to their frame rate
  } cases[] = {
      {{"--frames", "1"}, "", {}},
      {{"--frames", "3"}, "", {"qov-host: Qov3DTestShell frame 2/3, ", "qov-host: Qov3DTestShell frame 3/3, "}},
      {{"--frames", "3", "--quiet"}, "", {}},
      {{"-i", "-"}, frame + frame, {"qov-host: Qov3DTestShell frame 2, "}},
      {{"-i", "-"}, frame, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {QOV_TEST_SHELL_SO, "--size", "8x8", "-o", scratch.out("p.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runTool(scratch, args, c.input);
    SCOPED_TRACE(run.err);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), c.shown.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.shown[i]));
      EXPECT_TRUE(lines[i].ends_with(" fps"));
    }
    if (!lines.empty()) {
      EXPECT_EQ(run.err.back(), '\n') << "the last line is finished";
    }
  }
}

// On a terminal one line is rewritten in place and finished once.
TEST(ToolProgress, RewrittenInPlaceOnATerminal) {
  Scratch scratch;
  const std::optional<ToolRun> run = runTool(
      scratch, {QOV_TEST_SHELL_SO, "--size", "8x8", "--frames", "3", "-o", scratch.out("p.png")}, "", true);
  if (!run) GTEST_SKIP() << "no pseudo-terminal here";
  ASSERT_EQ(run->status, 0) << run->err;
  EXPECT_TRUE(run->err.starts_with("\rqov-host: Qov3DTestShell frame 2/3, ")) << run->err;
  EXPECT_NE(run->err.find("\rqov-host: Qov3DTestShell frame 3/3, "), std::string::npos) << run->err;
  EXPECT_TRUE(run->err.ends_with(" fps\r\n")) << run->err;
  EXPECT_EQ(std::count(run->err.begin(), run->err.end(), '\n'), 1);
}

// Raw input that ends before the frames --frames asks for: the frames it held
// are run and written, the run succeeds, and a last line says how many there
// were, after the progress line, on a terminal too, and with --quiet.
TEST(ToolProgress, RawInputThatEndsEarlyIsSaidAtTheEnd) {
  Scratch scratch;
  const std::string frame(8 * 8 * 4, '\x11');
  const std::string ranOut = "qov-host: standard input ran out after 2 of the 5 frames --frames asks for";
  const struct {
    std::vector<std::string> args;
    std::string input;
    bool terminal;
    std::vector<std::string> progress;  // progress lines, up to their frame rate
    std::string last;                   // the line after them; empty: none
  } cases[] = {
      {{"--frames", "5"}, frame + frame, false, {"qov-host: Qov3DTestShell frame 2/5, "}, ranOut},
      {{"--frames", "5", "--quiet"}, frame + frame, false, {}, ranOut},
      {{"--frames", "3"}, frame, false, {}, "qov-host: standard input ran out after 1 of the 3 frames --frames asks for"},
      {{"--frames", "2"}, frame + frame, false, {"qov-host: Qov3DTestShell frame 2/2, "}, ""},
      {{"--frames", "5"}, frame + frame, true, {"\rqov-host: Qov3DTestShell frame 2/5, "}, ranOut},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {QOV_TEST_SHELL_SO, "-i", "-", "--size", "8x8", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::optional<ToolRun> run = runTool(scratch, args, c.input, c.terminal);
    if (!run) GTEST_SKIP() << "no pseudo-terminal here";
    SCOPED_TRACE(run->err);
    ASSERT_EQ(run->status, 0);
    EXPECT_EQ(run->out.size(), c.input.size()) << "every frame the input held";
    std::string err = run->err;
    if (c.terminal) {
      // The terminal ends each line with "\r\n"; the first "\r" is the tool's own.
      err.erase(std::remove(err.begin() + 1, err.end(), '\r'), err.end());
    }
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_EQ(lines.size(), c.progress.size() + (c.last.empty() ? 0 : 1));
    for (std::size_t i = 0; i < c.progress.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.progress[i]));
      EXPECT_TRUE(lines[i].ends_with(" fps"));
    }
    if (!c.last.empty()) {
      EXPECT_EQ(lines.back(), c.last);
    }
    EXPECT_EQ(err.back(), '\n');
  }
}

// ---------------------------------------------------------------- test card

TEST(ToolTestCard, PngAndRawAgreeAtEverySize) {
  Scratch scratch;
  for (const char* size : {"1x1", "2x1", "1x3", "3x2", "61x35", "960x540"}) {
    SCOPED_TRACE(size);
    const std::string s = size;
    const std::size_t pixels = std::stoul(s.substr(0, s.find('x'))) * std::stoul(s.substr(s.find('x') + 1));
    const ToolRun bgra = runTool(scratch, {"--size", size, "-o", "-"});
    const ToolRun bgr = runTool(scratch, {"--size", size, "--bits", "24", "-o", "-"});
    ASSERT_EQ(bgra.status, 0) << bgra.err;
    ASSERT_EQ(bgr.status, 0) << bgr.err;
    ASSERT_EQ(bgra.out.size(), pixels * 4);
    ASSERT_EQ(bgr.out.size(), pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
      ASSERT_EQ(bgra.out[i * 4 + 3], '\xff') << "opaque, pixel " << i;
      ASSERT_EQ(bgra.out.substr(i * 4, 3), bgr.out.substr(i * 3, 3)) << "pixel " << i;
    }
    const std::string png = scratch.out("card.png");
    ASSERT_EQ(runTool(scratch, {"--size", size, "-o", png}).status, 0);
    EXPECT_EQ(firstDifference(decoded(scratch, png, 32), bgra.out), -1);
    EXPECT_EQ(firstDifference(decoded(scratch, png, 24), bgr.out), -1);
  }
}

TEST(ToolTestCard, LeftEyeIsTheLeftHalf) {
  Scratch scratch;
  const ToolRun run = runTool(scratch, {"-o", "-"});  // the default card, 960 x 540
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.size(), 960u * 540 * 4);
  const auto pixel = [&](std::size_t x, std::size_t y) { return run.out.substr((y * 960 + x) * 4, 3); };
  const std::string red("\x00\x00\xff", 3);
  const std::string cyan("\xff\xff\x00", 3);
  // Each eye is framed in its glasses colour: red left, cyan right.
  for (std::size_t y : {0u, 270u, 539u}) {
    EXPECT_EQ(pixel(0, y), red);
    EXPECT_EQ(pixel(479, y), red);
    EXPECT_EQ(pixel(480, y), cyan);
    EXPECT_EQ(pixel(959, y), cyan);
  }
  // Inside the frames the eyes differ (labels and the shifted square)...
  std::size_t differing = 0;
  for (std::size_t y = 20; y < 520; ++y) {
    for (std::size_t x = 20; x < 460; ++x) differing += pixel(x, y) != pixel(x + 480, y);
  }
  EXPECT_GT(differing, 1000u);
  // ... and share the colour bars: white first, black last.
  EXPECT_EQ(pixel(30, 50), std::string("\xff\xff\xff", 3));
  EXPECT_EQ(pixel(510, 50), std::string("\xff\xff\xff", 3));
  EXPECT_EQ(pixel(450, 50), std::string("\x00\x00\x00", 3));
  EXPECT_EQ(pixel(930, 50), std::string("\x00\x00\x00", 3));
}

// The card moves, so that effects with a history of frames show it, while
// what tells the eyes apart stays put: each frame differs from the one before,
// and the colour bars and the borders are those of the first frame.
TEST(ToolTestCard, MovesWhileBarsAndBordersStayPut) {
  Scratch scratch;
  constexpr std::size_t kWidth = 96, kHeight = 54, kFrameBytes = kWidth * kHeight * 4, kFrames = 50;
  const ToolRun run = runTool(scratch, {"--size", "96x54", "--frames", std::to_string(kFrames), "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.size(), kFrames * kFrameBytes);
  const auto pixel = [&](std::size_t frame, std::size_t x, std::size_t y) {
    return run.out.substr(frame * kFrameBytes + (y * kWidth + x) * 4, 4);
  };
  for (std::size_t k = 1; k < kFrames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_NE(firstDifference(run.out.substr(k * kFrameBytes, kFrameBytes),
                              run.out.substr((k - 1) * kFrameBytes, kFrameBytes)),
              -1);
    for (std::size_t y = 0; y < kHeight; ++y) {
      for (std::size_t x = 0; x < kWidth; ++x) {
        const std::size_t eyeX = x % (kWidth / 2);
        const bool still = y < kHeight / 5 || y < 2 || y >= kHeight - 2 || eyeX < 2 || eyeX >= kWidth / 2 - 2;
        if (still) {
          ASSERT_EQ(pixel(k, x, y), pixel(0, x, y)) << x << "," << y;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- PNG input

// The peak resident size a run reading a still is held to, and the address
// space it runs in, four times as large, so that a run that would take memory
// without end passes the bound before the cap stops it. A sanitizer's own
// reservations need more than any such cap, and the test's pages that its
// allocator keeps count in a forked child's peak: there no cap, and a larger
// bound. The CPU time such a run is held to, where it matters: far more than
// the few hundredths of a second a still of a few megabytes takes, busy
// machine or not (unlike the time on the clock, CPU time does not grow with
// the load), and far less than work that grows with what the file inflates to.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kBoundKilobytes = 256 * 1024;
constexpr rlim_t kAddressSpace = RLIM_INFINITY;
#else
constexpr long kBoundKilobytes = 64 * 1024;
constexpr rlim_t kAddressSpace = rlim_t{kBoundKilobytes * 4} << 10;
#endif
constexpr double kBoundCpuSeconds = 1;

// A PNG written byte by byte (stored deflate blocks), so the test knows every
// sample without a PNG library of its own.
std::string bigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : body) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return bigEndian(static_cast<uint32_t>(data.size())) + body + bigEndian(~crc);
}

// The signature and the header chunk.
std::string pngHeader(uint32_t w, uint32_t h, int depth, int colourType, int interlace = 0) {
  const std::string header = bigEndian(w) + bigEndian(h) + static_cast<char>(depth) + static_cast<char>(colourType) +
                             std::string(2, '\0') + static_cast<char>(interlace);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
}

std::string pngFile(uint32_t w, uint32_t h, int depth, int colourType, const std::string& scanlines,
                    const std::string& extra = "") {
  uint32_t a = 1, b = 0;
  for (unsigned char byte : scanlines) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const auto n = static_cast<uint16_t>(scanlines.size());
  const std::string zlib = std::string("\x78\x01\x01", 3) + static_cast<char>(n & 0xFF) + static_cast<char>(n >> 8) +
                           static_cast<char>(~n & 0xFF) + static_cast<char>((~n >> 8) & 0xFF) + scanlines +
                           bigEndian((b << 16) | a);
  return pngHeader(w, h, depth, colourType) + extra + pngChunk("IDAT", zlib) + pngChunk("IEND", "");
}

// `data` as zlib packs it best; empty where it fails.
std::string zlibPacked(const std::string& data) {
  std::string out(compressBound(data.size()), '\0');
  uLongf size = out.size();
  const int result = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                               reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_BEST_COMPRESSION);
  out.resize(result == Z_OK ? size : 0);
  return out;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(ToolPng, ReadsEveryKindOfPngAsItsStoredSamples) {
  Scratch scratch;
  const struct {
    const char* what;
    std::string file;
    std::string bgra;  // what the tool must read, blue, green, red, alpha
  } cases[] = {
      {"8-bit grey", pngFile(3, 1, 8, 0, bytes({0, 0, 128, 255})),
       bytes({0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255})},
      {"8-bit grey with alpha", pngFile(2, 1, 8, 4, bytes({0, 10, 20, 30, 40})),
       bytes({10, 10, 10, 20, 30, 30, 30, 40})},
      {"8-bit colour, two rows", pngFile(1, 2, 8, 2, bytes({0, 1, 2, 3, 0, 4, 5, 6})),
       bytes({3, 2, 1, 255, 6, 5, 4, 255})},
      {"8-bit colour with alpha", pngFile(2, 1, 8, 6, bytes({0, 1, 2, 3, 4, 5, 6, 7, 8})),
       bytes({3, 2, 1, 4, 7, 6, 5, 8})},
      // 32896 / 257 = 128: sixteen-bit samples are scaled, never gamma-converted.
      {"16-bit colour", pngFile(2, 1, 16, 2, bytes({0, 255, 255, 0, 0, 0, 0, 0, 0, 128, 128, 255, 255})),
       bytes({0, 0, 255, 255, 255, 128, 0, 255})},
      {"1-bit palette with transparency",
       pngFile(3, 1, 1, 3, bytes({0, 0x40}),
               pngChunk("PLTE", bytes({255, 0, 0, 0, 0, 255})) + pngChunk("tRNS", bytes({255, 128}))),
       bytes({0, 0, 255, 255, 255, 0, 0, 128, 0, 0, 255, 255})},
      {"a gamma chunk changes no sample",
       pngFile(1, 1, 8, 2, bytes({0, 100, 150, 200}), pngChunk("gAMA", bigEndian(100000))),
       bytes({200, 150, 100, 255})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = scratch.root() / "in.png";
    writeFile(path, c.file);
    EXPECT_EQ(decoded(scratch, path.string(), 32), c.bgra);
    std::string bgr;
    for (std::size_t i = 0; i < c.bgra.size(); i += 4) bgr += c.bgra.substr(i, 3);
    EXPECT_EQ(decoded(scratch, path.string(), 24), bgr);
  }
}

// A few dozen bytes that claim a huge picture are refused from the header,
// before anything is allocated for the pixels: the child's resident size
// stays far below even one row of such a frame set. A side at the limit is
// read. (The child is forked: a spawned one's peak would count the test's
// own, from every test before it.)
TEST(ToolPng, DeclaredSizeAboveTheLimitIsRefusedBeforeAllocating) {
  Scratch scratch;
  const struct {
    uint32_t width, height;
    bool read;
  } cases[] = {{30000, 30000, false}, {100000, 100000, false}, {16385, 1, false},
               {1, 16385, false},     {2000000000, 2, false},  {16384, 1, true}};
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    SCOPED_TRACE(size);
    // One grey row of the declared width, all zero: enough for the limit case.
    const std::size_t rowBytes = std::min<std::size_t>(c.width, 16384) + 1;
    const fs::path path = scratch.root() / "claim.png";
    writeFile(path, pngFile(c.width, c.height, 8, 0, std::string(rowBytes, '\0')));
    const ToolRun run = runBounded(scratch, {"-i", path.string(), "-o", "-"}, kAddressSpace, std::chrono::seconds(60));
    EXPECT_LT(run.peakKilobytes, kBoundKilobytes);
    if (c.read) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.size(), std::size_t{c.width} * c.height * 4);
    } else {
      EXPECT_EQ(run.status, kFailed);
      EXPECT_EQ(run.err, "qov-host: " + path.string() + " declares " + size +
                             " pixels; qov-host reads at most 16384 x 16384\n");
      EXPECT_EQ(run.out.size(), 0u);
    }
  }
}

// Writes `first` and then zeros without end into a FIFO until it goes out of
// scope. It holds the FIFO open for reading too, so that the tool's open does
// not wait and a write never fails for want of a reader.
class EndlessFeed {
 public:
  EndlessFeed(const fs::path& fifo, std::string first)
      : fd_(open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)), thread_([this, pending = std::move(first)]() mutable {
          const std::string zeros(std::size_t{1} << 16, '\0');
          while (!stop_) {
            const std::string& bytes = pending.empty() ? zeros : pending;
            const ssize_t n = write(fd_, bytes.data(), bytes.size());
            if (n > 0 && !pending.empty()) pending.erase(0, static_cast<std::size_t>(n));
            if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~EndlessFeed() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  EndlessFeed(const EndlessFeed&) = delete;
  EndlessFeed& operator=(const EndlessFeed&) = delete;
  bool ready() const { return fd_ >= 0; }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A still is looked at from its first bytes on: input that is no PNG, or
// goes on without end, is refused with its one line, holding far less memory
// than reading it whole would take, and under an address space as small (but
// where a sanitizer's own reservations need more); a file larger than any PNG
// is refused by its size. (A stream of valid chunks without end stops at that
// size too, which would take gigabytes through a pipe to show.) The deadline
// is far beyond what any of these runs takes; it only turns a read without
// end into a failure.
TEST(ToolPng, InputWithoutEndIsRefusedAtItsFirstBytes) {
  Scratch scratch;
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string fifo = (scratch.root() / "fifo.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string huge = (scratch.root() / "huge.png").string();
  writeFile(huge, signature);
  fs::resize_file(huge, (uint64_t{1} << 32) + 1);  // sparse: no room taken on disk
  const struct {
    const char* what;
    std::string input;
    std::optional<std::string> fed;  // into the FIFO, before zeros without end
    std::string line;
  } cases[] = {
      {"/dev/zero", "/dev/zero", std::nullopt,
       "/dev/zero is not a PNG file: it does not begin with the PNG signature\n"},
      {"a pipe of zeros", fifo, "", fifo + " is not a PNG file: it does not begin with the PNG signature\n"},
      {"a pipe of zeros after the PNG signature", fifo, signature, fifo + " is not a valid PNG: "},
      {"a file larger than any PNG", huge, std::nullopt,
       huge + " has more than 4294967296 bytes; qov-host reads PNG files of at most 4294967296 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<EndlessFeed> feed;
    if (c.fed) {
      feed.emplace(fifo, *c.fed);
      ASSERT_TRUE(feed->ready());
    }
    const ToolRun run = runBounded(scratch, {"-i", c.input, "-o", scratch.out("x.png")}, kAddressSpace,
                                   std::chrono::seconds(60));
    feed.reset();
    EXPECT_EQ(run.status, kFailed) << run.err;
    EXPECT_TRUE(run.err.starts_with("qov-host: " + c.line)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_LT(run.peakKilobytes, kBoundKilobytes);
    EXPECT_TRUE(scratch.written().empty());
  }
}

// A text chunk costs what it inflates to, not its bytes in the file: a 3 MB
// file of one pixel and 400 zTXt chunks that each inflate to 7.9 MB took
// gigabytes and many seconds to read. The still is read within the peak size
// and the CPU time a file of its size deserves, and so is one of 1000
// compressed iTXt chunks, as many text chunks as libpng keeps (the deadline
// only ends a run that went wrong).
TEST(ToolPng, CompressedTextChunksAreReadWithinSmallBounds) {
  Scratch scratch;
  const std::string deflated = zlibPacked(std::string(7'900'000, 'a'));
  ASSERT_FALSE(deflated.empty());
  const struct {
    const char* what;
    std::string chunk;
    int count;
  } cases[] = {
      // keyword, its zero, compression method 0
      {"400 zTXt", pngChunk("zTXt", std::string("Comment\0\0", 9) + deflated), 400},
      // keyword, its zero, compressed, method 0, no language tag, no translated keyword
      {"1000 compressed iTXt", pngChunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + deflated), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string chunks;
    for (int i = 0; i < c.count; ++i) chunks += c.chunk;
    const fs::path path = scratch.root() / "text.png";
    writeFile(path, pngFile(1, 1, 8, 0, bytes({0, 0x80}), chunks));
    const ToolRun run = runBounded(scratch, {"-i", path.string(), "-o", "-"}, kAddressSpace, std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, bytes({0x80, 0x80, 0x80, 0xff}));
    EXPECT_LT(run.peakKilobytes, kBoundKilobytes);
    EXPECT_LT(run.cpuSeconds, kBoundCpuSeconds);
  }
}

// Raw deflate of `data` ended by a full flush: byte-aligned, and referring to
// nothing before it, so that several such may follow one another in a stream.
// Empty where it fails.
std::string flushedDeflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FULL_FLUSH);
  out.resize(result == Z_OK && z.avail_in == 0 ? out.size() - z.avail_out : 0);
  deflateEnd(&z);
  return out;
}

// Image data whose stream goes on past the last row, with zeros no row takes,
// costs no more than its bytes in the file: 4 MB of it, 4 GiB inflated, took
// seconds of CPU time, a second for each megabyte. The stream is whole and
// its checksum right, so only the work done on it tells. An interlaced image,
// whose rows end with its last pass, is read within the same bound.
TEST(ToolPng, ImageDataPastTheLastRowIsNotInflated) {
  Scratch scratch;
  const std::string row = bytes({0, 0x80});
  const std::string zeros(std::size_t{16} << 20, '\0');
  const std::string rowBlocks = flushedDeflate(row);
  const std::string zerosBlocks = flushedDeflate(zeros);
  ASSERT_FALSE(rowBlocks.empty());
  ASSERT_FALSE(zerosBlocks.empty());
  std::string stream = std::string("\x78\xda", 2) + rowBlocks;
  uLong checksum = adler32(1, reinterpret_cast<const Bytef*>(row.data()), static_cast<uInt>(row.size()));
  const uLong zerosChecksum = adler32(1, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  for (int i = 0; i < 256; ++i) {
    stream += zerosBlocks;
    checksum = adler32_combine(checksum, zerosChecksum, static_cast<z_off_t>(zeros.size()));
  }
  stream += std::string("\x03\x00", 2) + bigEndian(static_cast<uint32_t>(checksum));  // an empty last block
  const struct {
    const char* what;
    int interlace;
    std::size_t idatBytes;
  } cases[] = {
      {"one IDAT chunk", 0, stream.size()},
      {"interlaced, in IDAT chunks of 8 KiB", 1, 8192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = pngHeader(1, 1, 8, 0, c.interlace);
    for (std::size_t at = 0; at < stream.size(); at += c.idatBytes) {
      file += pngChunk("IDAT", stream.substr(at, c.idatBytes));
    }
    const fs::path path = scratch.root() / "long.png";
    writeFile(path, file + pngChunk("IEND", ""));
    const ToolRun run = runBounded(scratch, {"-i", path.string(), "-o", "-"}, kAddressSpace, std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, bytes({0x80, 0x80, 0x80, 0xff}));
    EXPECT_LT(run.cpuSeconds, kBoundCpuSeconds);
  }
}

// A still whose memory cannot be had is named with its size, in one line: one
// whose pixels alone pass the address space, one that is read but leaves no
// room for the two frames a run holds beside it, and one whose run leaves no
// room to encode its PNG, which is then not written.
TEST(ToolPng, AStillThatCannotBeHeldIsNamedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own reservations do not fit under a cap";
#else
  Scratch scratch;
  const std::string large = (scratch.root() / "large.png").string();
  writeFile(large, pngFile(16384, 16384, 8, 0, std::string(16385, '\0')));  // one row: the rest is never reached
  const std::string read = (scratch.root() / "read.png").string();
  const std::string rows = zlibPacked(std::string(std::size_t{6001} * 6000, '\0'));
  ASSERT_FALSE(rows.empty());
  writeFile(read, pngHeader(6000, 6000, 8, 0) + pngChunk("IDAT", rows) + pngChunk("IEND", ""));
  // Room for the still and the run's two frames, 3 x 144 MB, but not for the
  // opaque copy of the last one that its PNG is encoded from, 108 MB more.
  const rlim_t roomForThreeFrames = rlim_t{475} << 20;
  const std::string png = scratch.out("x.png");
  const struct {
    std::string input;
    std::string output;
    rlim_t addressSpace;
    std::string line;
  } cases[] = {
      {large, "-", kAddressSpace,
       "cannot hold " + large + ", 16384 x 16384 at 32 bits (1073741824 bytes a frame): not enough memory\n"},
      {read, "-", kAddressSpace,
       "cannot hold the frames of " + read + ", 6000 x 6000 at 32 bits (144000000 bytes a frame): not enough "
       "memory\n"},
      {read, png, roomForThreeFrames, "cannot write " + png + ", 6000 x 6000: not enough memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " to " + c.output);
    const ToolRun run = runBounded(scratch, {"-i", c.input, "-o", c.output}, c.addressSpace, std::chrono::seconds(120));
    EXPECT_EQ(run.status, kFailed);
    EXPECT_EQ(run.err, "qov-host: " + c.line);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(scratch.written().empty());
  }
#endif
}

// ---------------------------------------------------------------- gallery

class ToolGallery : public ::testing::Test {
 protected:
  fs::path pluginDir() const { return scratch.root() / "plugins"; }
  fs::path galleryDir() const { return scratch.root() / "out" / "gallery"; }
  void addPlugin(const std::string& source, const std::string& name) {
    fs::create_directories(pluginDir());
    fs::copy_file(source, pluginDir() / name);
  }
  ToolRun gallery(const std::string& folder, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--gallery", folder,  "--plugin-dir", pluginDir().string(),
                                     "--size",    "64x36", "--frames",     "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runTool(scratch, args);
  }
  ToolRun gallery() { return gallery(galleryDir().string()); }
  Scratch scratch;
};

constexpr const char* kVariants[] = {"defaults", "side-by-side", "red-cyan", "chromadepth"};

TEST_F(ToolGallery, RendersEachDeliverableOfTheFolder) {
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn1.so");
  const ToolRun run = gallery();
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected = {"test-card.png", "contact-sheet.png"};
  for (const char* v : kVariants) expected.push_back(std::string("Qov3DStandIn1-") + v + ".png");
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    const std::string path = (galleryDir() / name).string();
    EXPECT_NE(run.out.find(path + "\n"), std::string::npos) << "listed on standard output";
    const std::string frame = decoded(scratch, path, 32);
    if (name != "contact-sheet.png") {
      EXPECT_EQ(frame.size(), 64u * 36 * 4);
    }
  }
  EXPECT_EQ(scratch.written().size(), expected.size() + 1) << "the folder and its files, nothing else";
}

// The shell's test deliverable turns each colour byte b into b XOR 51 at its
// defaults ("Test Level" 0.2) and then converts like every deliverable, so its
// tiles can be predicted from the card: eye order and layouts made visible.
TEST_F(ToolGallery, TilesShowEachLayout) {
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn1.so");
  ASSERT_EQ(gallery().status, 0);
  const auto tile = [&](const char* name) { return decoded(scratch, (galleryDir() / name).string(), 32); };
  const std::string card = tile("test-card.png");
  ASSERT_EQ(card.size(), 64u * 36 * 4);
  constexpr std::size_t kWidth = 64, kHalf = 32;
  constexpr uint8_t kKey = 51;
  const auto effected = [&](std::size_t x, std::size_t y, std::size_t channel) {
    const auto byte = static_cast<uint8_t>(card[(y * kWidth + x) * 4 + channel]);
    return channel == 3 ? byte : static_cast<uint8_t>(byte ^ kKey);
  };
  const auto luma = [&](std::size_t x, std::size_t y) {
    return static_cast<uint8_t>(((effected(x, y, 0) * 4899) >> 14) + ((effected(x, y, 1) * 9617) >> 14) +
                                ((effected(x, y, 2) * 1869) >> 14));
  };

  const std::string sideBySide = tile("Qov3DStandIn1-side-by-side.png");
  const std::string redCyan = tile("Qov3DStandIn1-red-cyan.png");
  const std::string defaults = tile("Qov3DStandIn1-defaults.png");
  std::string expectSideBySide, expectRedCyan, expectDefaults;
  for (std::size_t y = 0; y < 36; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      // Side by side in and out: pixel doubling, then every odd column kept.
      for (std::size_t c = 0; c < 4; ++c) expectSideBySide += static_cast<char>(effected(x, y, c));
      // Red from the left eye, green and blue from the right.
      const std::size_t left = x >> 1, right = kHalf + (x >> 1);
      expectRedCyan += {static_cast<char>(luma(right, y)), static_cast<char>(luma(right, y)),
                        static_cast<char>(luma(left, y)), '\xff'};
      // Defaults: the whole card to each eye, then squeezed side by side.
      const std::size_t source = 2 * (x % kHalf) + 1;
      for (std::size_t c = 0; c < 4; ++c) expectDefaults += static_cast<char>(effected(source, y, c));
    }
  }
  EXPECT_EQ(firstDifference(sideBySide, expectSideBySide), -1);
  EXPECT_EQ(firstDifference(redCyan, expectRedCyan), -1);
  EXPECT_EQ(firstDifference(defaults, expectDefaults), -1);
}

// Tiles are opaque, as a host shows them, with the colours the plug-in left,
// whatever its alpha: the echo loop leaves alpha below 255.
TEST_F(ToolGallery, TilesAreOpaqueWithThePlugInsColours) {
  const std::string echo = std::string(QOV_PLUGIN_DIR) + "/Qov3DEchoLoop1.so";
  addPlugin(echo, "Qov3DEchoLoop1.so");
  ASSERT_EQ(gallery().status, 0);
  const ToolRun run = runTool(scratch, {echo, "--size", "64x36", "--frames", "2", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.size(), 2u * 64 * 36 * 4);
  std::string opaque = run.out.substr(64 * 36 * 4);  // the last frame, as a tile shows it
  std::size_t translucent = 0;
  for (std::size_t i = 3; i < opaque.size(); i += 4) {
    translucent += opaque[i] != '\xff';
    opaque[i] = '\xff';
  }
  ASSERT_GT(translucent, 0u) << "the plug-in leaves alpha as it is";
  EXPECT_EQ(firstDifference(decoded(scratch, (galleryDir() / "Qov3DEchoLoop1-defaults.png").string(), 32), opaque), -1);
  for (const char* v : kVariants) {
    SCOPED_TRACE(v);
    const std::string tile = decoded(scratch, (galleryDir() / (std::string("Qov3DEchoLoop1-") + v + ".png")).string(), 32);
    ASSERT_EQ(tile.size(), 64u * 36 * 4);
    for (std::size_t i = 3; i < tile.size(); i += 4) ASSERT_EQ(tile[i], '\xff') << "pixel " << i / 4;
  }
}

// A line a tile on standard error shows the progress, and --quiet leaves it
// out; the files written are listed on standard output either way.
TEST_F(ToolGallery, QuietLeavesOutTheProgressLines) {
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn1.so");
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "not quiet");
    const ToolRun run = quiet ? gallery(galleryDir().string(), {"--quiet"}) : gallery();
    ASSERT_EQ(run.status, 0) << run.err;
    std::string progress;
    for (std::size_t i = 0; i < std::size(kVariants) && !quiet; ++i) {
      progress += "qov-host: gallery " + std::to_string(i + 1) + "/4: Qov3DStandIn1 " + kVariants[i] + "\n";
    }
    EXPECT_EQ(run.err, progress);
    EXPECT_EQ(linesOf(run.out).size(), 2 + std::size(kVariants)) << run.out;
  }
}

// A plug-in's name where the folder goes asks for one plug-in, and the
// gallery renders every deliverable: refused, with nothing made. A path
// names a folder, whatever its name.
TEST_F(ToolGallery, APlugInsNameForItsFolderIsRefused) {
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn1.so");
  for (const std::string name : {"Qov3DStandIn1", "Qov3DStandIn1.so"}) {
    SCOPED_TRACE(name);
    const ToolRun run = gallery(name);
    EXPECT_EQ(run.status, kUsage);
    EXPECT_TRUE(run.err.starts_with("qov-host: --gallery " + name +
                                    ": the gallery renders every deliverable, and this is the name of one; run "
                                    "Qov3DStandIn1 without --gallery, or give ./" + name +
                                    " for a folder of that name\n"))
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(scratch.root() / name));
  }
  const ToolRun run = gallery("./Qov3DStandIn1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(scratch.root() / "Qov3DStandIn1" / "contact-sheet.png"));
}

TEST_F(ToolGallery, TestDeliverablesStayOut) {
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DTestShell.so");
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DTestOtherForm.so");
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn1.so");
  const ToolRun run = gallery();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(galleryDir() / "Qov3DStandIn1-red-cyan.png"));
  EXPECT_FALSE(fs::exists(galleryDir() / "Qov3DTestShell-red-cyan.png"));
  EXPECT_FALSE(fs::exists(galleryDir() / "Qov3DTestOtherForm-red-cyan.png"));
}

TEST_F(ToolGallery, FailedRendersAreReportedAndTheSheetStillWritten) {
  addPlugin(QOV_TOOL_REFUSER_SO, "Qov3DRefuser.so");  // refuses frames wider than 64
  const ToolRun run = runTool(scratch, {"--gallery", galleryDir().string(), "--plugin-dir", pluginDir().string(),
                                        "--size", "96x54", "--frames", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("4 of 4 renders failed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("refused a 96 x 54 frame"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(galleryDir() / "contact-sheet.png"));
  for (const char* v : kVariants) EXPECT_FALSE(fs::exists(galleryDir() / (std::string("Qov3DRefuser-") + v + ".png")));
}

// A tile that cannot be written, here for a full disk, stops the gallery with
// the reason, instead of failing every tile after it.
TEST_F(ToolGallery, StopsAtTheFirstTileItCannotWrite) {
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn1.so");
  addPlugin(QOV_TEST_SHELL_SO, "Qov3DStandIn2.so");
  fs::create_directories(galleryDir());
  const fs::path full = galleryDir() / "Qov3DStandIn1-side-by-side.png";
  fs::create_symlink("/dev/full", full);
  const ToolRun run = gallery();
  EXPECT_EQ(run.status, kFailed);
  EXPECT_EQ(run.err,
            "qov-host: gallery 1/8: Qov3DStandIn1 defaults\n"
            "qov-host: gallery 2/8: Qov3DStandIn1 side-by-side\n"
            "qov-host: cannot write " + full.string() + ": No space left on device\n");
  EXPECT_TRUE(fs::exists(galleryDir() / "Qov3DStandIn1-defaults.png"));
  EXPECT_FALSE(fs::exists(galleryDir() / "Qov3DStandIn1-red-cyan.png"));
  EXPECT_FALSE(fs::exists(galleryDir() / "contact-sheet.png"));
}

TEST_F(ToolGallery, NoDeliverableIsAnError) {
  fs::create_directories(pluginDir());
  for (bool withTestDeliverable : {false, true}) {
    SCOPED_TRACE(withTestDeliverable ? "only a test deliverable" : "an empty folder");
    if (withTestDeliverable) addPlugin(QOV_TEST_SHELL_SO, "Qov3DTestShell.so");
    const ToolRun run = gallery();
    EXPECT_EQ(run.status, kFailed);
    EXPECT_NE(run.err.find("no deliverable in"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(galleryDir()));
  }
}

}  // namespace
