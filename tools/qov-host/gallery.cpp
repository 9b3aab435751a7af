#include "tools/qov-host/gallery.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/qov-host/font.h"
#include "tools/qov-host/png_io.h"
#include "tools/qov-host/test_card.h"

extern char** environ;

namespace qovhost {
namespace {

namespace fs = std::filesystem;

// The card is a side-by-side pair, so the layout columns read it as one. They
// also set "Switch Eyes Out" to one half, which swaps in neither of the two
// tests the deliverables use (above one half, below one half), so that every
// tile shows the eyes in their true order.
struct Variant {
  const char* slug;
  const char* title;
  std::vector<std::string> settings;
};

const std::vector<Variant>& variants() {
  static const std::string input = "3D Input Type=side-by-side";
  static const std::string noSwap = "Switch Eyes Out=0.5";
  static const std::string output = "3D Output Type=";
  static const std::vector<Variant> list = {
      {"defaults", "DEFAULTS", {}},
      {"side-by-side", "SIDE BY SIDE", {input, noSwap, output + "side-by-side"}},
      {"red-cyan", "RED-CYAN", {input, noSwap, output + "red-cyan"}},
      {"chromadepth", "CHROMADEPTH", {input, noSwap, output + "chromadepth"}},
  };
  return list;
}

constexpr Colour kSheetBackground{24, 24, 24};
constexpr Colour kSheetText{230, 230, 230};
constexpr Colour kSheetName{90, 210, 255};
constexpr Colour kFailedTile{0, 0, 110};

// Test deliverables are named Qov3DTest...; they are built elsewhere, and kept
// out of the gallery should a folder hold them.
constexpr const char* kTestPrefix = "Qov3DTest";

std::vector<fs::path> findDeliverables(const fs::path& folder) {
  std::vector<fs::path> shipped;
  std::error_code ec;
  // A folder that is not there is a wrong command line, as for a plug-in's name.
  if (const std::string missing = missingPluginFolder(folder.string()); !missing.empty()) throw UsageError(missing);
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.starts_with("Qov3D") && !name.starts_with(kTestPrefix) && name.ends_with(".so")) {
      shipped.push_back(e.path());
    }
  }
  if (ec) throw Error("cannot list " + folder.string() + ": " + ec.message());
  std::sort(shipped.begin(), shipped.end());
  return shipped;
}

// Runs this program with `args`, which ask for raw frames on standard output,
// and keeps the last whole one in `last`, sized for one frame. Answers an
// empty text when the run succeeded and gave `frames` frames, else why not.
std::string runChild(const std::vector<std::string>& args, uint64_t frames, std::vector<uint8_t>& last) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int frameOut[2];
  if (::pipe2(frameOut, O_CLOEXEC) != 0) return "could not start";
  // A larger pipe takes the frames in fewer turns; the default works too.
  ::fcntl(frameOut[0], F_SETPIPE_SZ, 1 << 20);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, frameOut[1], 1);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(frameOut[1]);
  uint64_t received = 0;
  for (std::size_t at = 0; spawned == 0;) {
    const ssize_t n = ::read(frameOut[0], last.data() + at, last.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received += static_cast<uint64_t>(n);
    at = (at + static_cast<std::size_t>(n)) % last.size();
  }
  ::close(frameOut[0]);
  if (spawned != 0) return "could not start";
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "lost track of the render";
  }
  if (WIFSIGNALED(status)) return "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
  if (WEXITSTATUS(status) != 0) return "failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  if (received != frames * last.size()) {
    return "gave " + std::to_string(received) + " bytes instead of " + std::to_string(frames) + " frames";
  }
  return {};
}

struct Tile {
  std::string file;  // empty when the render failed
};

struct Row {
  std::string name;
  std::vector<Tile> tiles;
};

Image contactSheet(const Image& card, const std::vector<Row>& rows, const std::string& subtitle) {
  const int64_t margin = 12;
  const int64_t thumbW = std::min<int64_t>(320, card.width);
  const int64_t thumbH = std::max<int64_t>(1, thumbW * card.height / card.width);
  const auto columns = static_cast<int64_t>(variants().size());
  const int64_t caption = textHeight(1) + 6;
  const int64_t titleBlock = textHeight(2) + 8 + textHeight(1) + margin;
  const int64_t rowHeight = caption + thumbH + margin;
  const int64_t width = std::max<int64_t>(margin + columns * (thumbW + margin), 2 * margin + textWidth(subtitle, 1));
  const int64_t height = margin + titleBlock + rowHeight + caption + 6 + static_cast<int64_t>(rows.size()) * rowHeight;

  Image sheet(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4);
  fillRect(sheet, 0, 0, width, height, kSheetBackground);
  int64_t y = margin;
  drawText(sheet, margin, y, "QOV3D GALLERY", 2, kSheetText);
  drawText(sheet, margin, y + textHeight(2) + 8, subtitle, 1, kSheetText);
  y += titleBlock;

  const auto thumb = [&](const Image& image) {
    return resized(image, static_cast<uint32_t>(thumbW), static_cast<uint32_t>(thumbH));
  };
  drawText(sheet, margin, y, "INPUT: TEST CARD, LAST FRAME", 1, kSheetName);
  blit(sheet, thumb(card), margin, y + caption);
  y += rowHeight;

  for (int64_t c = 0; c < columns; ++c) {
    drawText(sheet, margin + c * (thumbW + margin), y, variants()[static_cast<std::size_t>(c)].title, 1, kSheetText);
  }
  y += caption + 6;
  for (const Row& row : rows) {
    drawText(sheet, margin, y, row.name, 1, kSheetName);
    for (std::size_t c = 0; c < row.tiles.size(); ++c) {
      const int64_t x = margin + static_cast<int64_t>(c) * (thumbW + margin);
      if (row.tiles[c].file.empty()) {
        fillRect(sheet, x, y + caption, x + thumbW, y + caption + thumbH, kFailedTile);
        drawText(sheet, x + 8, y + caption + 8, "FAILED", 2, kSheetText);
      } else {
        blit(sheet, thumb(readPng(row.tiles[c].file, 4)), x, y + caption);
      }
    }
    y += rowHeight;
  }
  return sheet;
}

}  // namespace

int runGallery(const Options& options) {
  const fs::path folder = options.galleryDir.empty() ? fs::path(defaultGalleryDir()) : fs::path(options.galleryDir);
  const fs::path pluginFolder = options.pluginDir;
  const FrameSize size = options.size.value_or(FrameSize{kDefaultCardWidth, kDefaultCardHeight});
  const uint64_t frames = options.frames.value_or(kGalleryFrames);
  const uint32_t bits = options.bytesPerPixel * 8;

  const std::vector<fs::path> deliverables = findDeliverables(pluginFolder);
  for (const fs::path& plugin : deliverables) {
    if (options.galleryDir == plugin.stem() || options.galleryDir == plugin.filename()) {
      throw UsageError("--gallery " + options.galleryDir +
                       ": the gallery renders every deliverable, and this is the name of one; run " +
                       plugin.stem().string() + " without --gallery, or give ./" + options.galleryDir +
                       " for a folder of that name");
    }
  }
  if (deliverables.empty()) throw Error("no deliverable in " + pluginFolder.string() + "; build them first");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error("cannot create " + folder.string() + ": " + ec.message());

  // The tiles show the last frame: the card as it is then is their input.
  const Image card = renderTestCard(size.width, size.height, frames - 1);
  const std::string cardFile = (folder / "test-card.png").string();
  writePng(cardFile, card, false);
  std::printf("%s\n", cardFile.c_str());

  const std::string sizeText = std::to_string(size.width) + "x" + std::to_string(size.height);
  const std::size_t total = deliverables.size() * variants().size();
  std::size_t done = 0;
  std::size_t failures = 0;
  std::vector<Row> rows;
  Image tile(size.width, size.height, options.bytesPerPixel);
  for (const fs::path& plugin : deliverables) {
    Row row{plugin.stem().string(), {}};
    for (const Variant& v : variants()) {
      const std::string file = (folder / (row.name + "-" + v.slug + ".png")).string();
      ++done;
      if (!options.quiet) {
        std::fprintf(stderr, "qov-host: gallery %zu/%zu: %s %s\n", done, total, row.name.c_str(), v.slug);
      }
      std::vector<std::string> args = {
          plugin.string(),      "-o",     "-", "--size", sizeText, "--frames", std::to_string(frames), "--bits",
          std::to_string(bits), "--quiet"};
      for (const std::string& s : v.settings) {
        args.push_back("--set");
        args.push_back(s);
      }
      // The render runs in the child, the tile is written here: a tile that
      // cannot be written (a full disk) stops the gallery with the reason.
      const std::string problem = runChild(args, frames, tile.pixels);
      if (problem.empty()) {
        writePng(file, tile, false);
        row.tiles.push_back({file});
        std::printf("%s\n", file.c_str());
      } else {
        ++failures;
        row.tiles.push_back({});
        fs::remove(file, ec);
        std::fprintf(stderr, "qov-host: %s %s: render %s\n", row.name.c_str(), v.slug, problem.c_str());
      }
    }
    rows.push_back(std::move(row));
  }

  const std::string subtitle = "TEST CARD " + sizeText + ", " + std::to_string(bits) + "-BIT, " +
                               std::to_string(frames) + (frames == 1 ? " FRAME" : " FRAMES") +
                               ". LAYOUT COLUMNS: CARD READ AS SIDE BY SIDE, EYES NOT SWAPPED.";
  const std::string sheetFile = (folder / "contact-sheet.png").string();
  writePng(sheetFile, contactSheet(card, rows, subtitle), false);
  std::printf("%s\n", sheetFile.c_str());
  std::fflush(stdout);
  if (failures != 0) {
    std::fprintf(stderr, "qov-host: %zu of %zu renders failed\n", failures, total);
    return 1;
  }
  return 0;
}

}  // namespace qovhost
