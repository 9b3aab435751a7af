// Deliverables whole frames through plugMain at named parameter settings,
// each beside a memcpy of one frame (x_memcpy): 1920 x 1080 and 3840 x 2160,
// 24 and 32 bits, on 8 threads, and at 1920 x 1080 x 32 on 1 thread for the
// settings marked so. A benchmark is named after its deliverable; its label
// is the setting. Timed in one of two ways, as the effect needs:
//   back to back: each frame works on the last one's output, and the figure
//     is the median of 5 repetitions of the benchmark's own timing;
//   each frame: the picture goes back before every frame, untimed, so that
//     effects keyed on their input keep a picture to key; median_ms is the
//     median frame.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

enum class Timing { kBackToBack, kEachFrame };
enum class Picture { kRamp, kCard, kCardWithAlpha };

struct Setting {
  std::vector<std::pair<const char*, float>> values;  // empty: the defaults
  bool oneThreadRow = false;
};

struct Deliverable {
  const char* name;
  Timing timing;
  Picture picture;
  int warmUpFrames;
  std::vector<Setting> settings;
};

const std::vector<Deliverable> kTable = {
    // The first frames fault in every buffer of the instance.
    {"Qov3DEchoLoop1", Timing::kBackToBack, Picture::kRamp, 3,
     {
         {{}, true},  // the add/sub rule, the picture scaled about its centre
         {{{"Blend Mode", 0.7f}}},
         // Every pixel's source row moves along its row.
         {{{"Blend Mode", 0.0f}, {"Rotation", 0.8f}}},
     }},
    // The first frames also re-lay the grid.
    {"Qov3DSprocket1", Timing::kBackToBack, Picture::kRamp, 3,
     {
         {{}, true},  // 4 x 4 tiles, no feed: the advance copies rows over the team
         // 16 x 16 tiles, the advance in order on the calling thread.
         {{{"Feed Blend", 0.5f}, {"Count X", 1.0f}, {"Count Y", 1.0f}}},
     }},
    {"Qov3DGlowPull1", Timing::kBackToBack, Picture::kRamp, 3,
     {
         {{}, true},  // every pixel keyed, zoomed toward each eye's centre
         {{{"Source Range", 1.0f}}},  // the widest band gives the strongest zooms
     }},
    {"Qov3DJitter1", Timing::kBackToBack, Picture::kRamp, 3,
     {
         {{}, true},  // a turned, zoomed copy of both eyes
         // Every pixel also mixes in the previous output.
         {{{"Shake Amount", 1.0f}, {"Feedback Blur", 0.5f}}},
     }},
    // Past the seeding frame. Both luma keys need a picture to key.
    {"Qov3DBrushes1", Timing::kEachFrame, Picture::kCard, 3,
     {
         {{}, true},
         // The heaviest painting: 1024 particles at the largest dot size.
         {{{"Num Particles", 1.0f}, {"Mode", 0.0f}}, true},
     }},
    // Past the seeding frame.
    {"Qov3DBubbles1", Timing::kEachFrame, Picture::kCardWithAlpha, 3,
     {
         {{}, true},
         {{{"Dot Scale", 0.2f}, {"Num Lenses", 1.0f}}, true},  // many small lenses
     }},
};

std::string labelOf(const Setting& setting) {
  if (setting.values.empty()) return "defaults";
  std::ostringstream label;
  for (const auto& [name, value] : setting.values) {
    if (label.tellp() > 0) label << ", ";
    label << name << "=" << value;
  }
  return label.str();
}

std::vector<uint8_t> pictureOf(Picture kind, uint32_t width, uint32_t height, int bytesPerPixel) {
  if (kind != Picture::kRamp) return qovbench::testPicture(width, height, bytesPerPixel, kind == Picture::kCardWithAlpha);
  std::vector<uint8_t> frame(std::size_t(width) * height * bytesPerPixel);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + (i >> 12));
  return frame;
}

// Arguments: width, height, bits per pixel, threads, setting.
void BM_Setting(benchmark::State& state, const Deliverable& deliverable) {
  const auto w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
  const int bpp = int(state.range(2)) / 8;
  const qovbench::ThreadCount threads(int(state.range(3)));
  const Setting& setting = deliverable.settings[std::size_t(state.range(4))];
  state.SetLabel(labelOf(setting));

  testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/" + deliverable.name + ".so");
  void* inst = plugin.instantiate(w, h, bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (inst == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  for (const auto& [name, value] : setting.values) {
    plugin.setParameter(inst, uint32_t(plugin.parameterIndex(name)), value);
  }
  const std::vector<uint8_t> picture = pictureOf(deliverable.picture, w, h, bpp);
  std::vector<uint8_t> frame = picture;
  const bool eachFrame = deliverable.timing == Timing::kEachFrame;
  for (int i = 0; i < deliverable.warmUpFrames; ++i) {
    if (eachFrame) std::copy(picture.begin(), picture.end(), frame.begin());
    plugin.processFrame(inst, frame.data());
  }
  std::vector<double> times;
  double loopSeconds = 0.0;
  if (eachFrame) {
    times = qovbench::timeEachFrame(state, plugin, inst, picture, frame);
  } else {
    const qovbench::LoopTimer loop;
    for (auto _ : state) {
      if (plugin.processFrame(inst, frame.data()) != 0) {
        state.SkipWithError("processFrame failed");
        break;
      }
      benchmark::DoNotOptimize(frame.data());
    }
    loopSeconds = loop.seconds();
  }
  plugin.deInstantiate(inst);
  if (eachFrame) {
    qovbench::reportMedianFrame(state, times, frame.size());
  } else {
    qovbench::reportAgainstMemcpy(state, frame.size(), loopSeconds);
  }
}

const bool kRegistered = [] {
  for (const Deliverable& deliverable : kTable) {
    auto* b = benchmark::RegisterBenchmark(deliverable.name, BM_Setting, deliverable);
    b->ArgNames({"w", "h", "bits", "threads", "setting"});
    for (int64_t setting = 0; setting < int64_t(deliverable.settings.size()); ++setting) {
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
        for (int64_t bits : {24, 32}) b->Args({w, h, bits, 8, setting});
      }
      if (deliverable.settings[std::size_t(setting)].oneThreadRow) b->Args({1920, 1080, 32, 1, setting});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (deliverable.timing == Timing::kBackToBack) {
      b->Repetitions(5)->ReportAggregatesOnly(true);
    } else {
      b->MinTime(1.0);
    }
  }
  return true;
}();

}  // namespace
