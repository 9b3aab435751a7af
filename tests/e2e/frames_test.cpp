// Frames end to end through plugMain on the test deliverables: every input
// layout into every output layout, the eye switches, the wrappers' answers,
// the "FX Amount" mix and code 16.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "stereo/glasses/glasses.h"
#include "stereo/layouts.h"
#include "tests/host/plugin_host.h"
#include "tests/support/deadline.h"
#include "tests/support/frames.h"

namespace {

using shell::kFailure;
using testhost::Plugin;
using Frame = std::vector<uint8_t>;

const std::string kShell = QOV_TEST_SHELL_SO;
const std::string kSetForm = QOV_TEST_SET_FORM_SO;

// Parameters of the test deliverables.
constexpr uint32_t kTestLevel = 0, kTestMode = 1, kFxAmount = 2, kInputType = 3, kOutputType = 4,
                   kSwitchIn = 7, kSwitchOut = 8;

// A host frame whose bytes differ by column, row and byte, alpha included.
Frame hostFrame(int w, int h, int bpp) {
  Frame f(std::size_t(w) * h * bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bpp; ++k) f[(std::size_t(y) * w + x) * bpp + k] = uint8_t((x * 37 + y * 101 + k * 53 + 11) & 255);
  return f;
}

// Values whose truncated product lands in the middle of list entry i.
float inputValue(int i) { return (float(i) + 0.5f) / 10.0f; }
float outputValue(int i) { return (float(i) + 0.5f) / 49.0f; }

struct Session {
  Plugin plugin;
  void* inst;
  int w, h, bpp;
  Session(const std::string& path, int width, int height, int bytes)
      : plugin(path), w(width), h(height), bpp(bytes) {
    inst = plugin.instantiate(w, h, bytes == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
    EXPECT_NE(inst, nullptr);
    plugin.setParameter(inst, kTestLevel, 0.0f);  // the effect passes eyes through
  }
  ~Session() { plugin.deInstantiate(inst); }
  void set(uint32_t index, float value) { plugin.setParameter(inst, index, value); }
  Frame process(Frame frame) {
    EXPECT_EQ(plugin.processFrame(inst, frame.data()), 0u);
    return frame;
  }
};

// The layouts as the tables describe them, run in-process as the oracle of
// the wiring: which routine each "3D Input Type" and "3D Output Type" index
// reaches, with which flags, and which layout code the destination carries.
using Routine = int (*)(const stereo::MultiFrame*, const stereo::MultiFrame*, bool, bool, bool, int32_t);

Routine outputRoutine(int index, int32_t& stamp) {
  struct Range {
    int first, last;
    Routine routine;
    int32_t firstStamp;
  };
  static const Range ranges[] = {
      {1, 1, stereo::combineFromEyesToSideBySide, 1002},  {2, 2, stereo::combineFromEyesToTopBottom, 1003},
      {3, 3, stereo::combineFromEyesToCheckerboard, 1005}, {4, 4, stereo::combineFromEyesToLines, 1006},
      {5, 5, stereo::combineFromEyesToColumns, 1007},      {6, 10, stereo::combineFromEyesToRedGreen, 1046},
      {11, 15, stereo::combineFromEyesToRedBlue, 1013},    {16, 20, stereo::combineFromEyesToRedCyan, 1018},
      {21, 25, stereo::combineFromEyesToYellowBlue, 1026}, {26, 30, stereo::combineFromEyesToSepiaBlue, 1031},
      {31, 35, stereo::combineFromEyesToAmberBlue, 1036},  {36, 40, stereo::combineFromEyesToLightYellowLilac, 1041},
      {41, 45, stereo::combineFromEyesToGreenPurple, 1050}, {46, 46, stereo::combineFromEyesToChromaDepth, 1051},
  };
  for (const Range& r : ranges) {
    if (index >= r.first && index <= r.last) {
      stamp = r.firstStamp == 1050 ? 1050 : r.firstStamp + (index - r.first);
      return r.routine;
    }
  }
  stamp = 0;
  return nullptr;  // Frames, Copy and Undefined: a copy
}

Frame expectedOutput(const Frame& host, int w, int h, int bpp, int in, int out, bool swapIn, bool swapOut) {
  testsupport::TwoEyeFrame source(w, h, bpp), eyes(w, h, bpp), output(w, h, bpp);
  for (testsupport::GuardedImage* img : {&source.eye1, &source.eye2, &output.eye1, &output.eye2}) {
    std::memcpy(img->data(), host.data(), host.size());
  }
  stereo::MultiFrame src = source.record(), eyeRecord = eyes.record(), dst = output.record();
  int status = 0;
  switch (in) {
    case 1: status = stereo::splitFromSideBySideToEyes(&src, &eyeRecord, false, swapIn, true, bpp); break;
    case 2: status = stereo::splitFromTopBottomToEyes(&src, &eyeRecord, false, swapIn, true, bpp); break;
    case 6: status = stereo::splitFromRedCyanToEyes(&src, &eyeRecord, false, swapIn, true, bpp); break;
    case 7: status = stereo::splitFromChromaDepthToEyes(&src, &eyeRecord, false, swapIn, true, bpp); break;
    default: status = stereo::copyFromFramesToFrames(&src, &eyeRecord, false, swapIn, bpp); break;
  }
  EXPECT_EQ(status, 0);
  int32_t stamp = 0;
  if (Routine routine = outputRoutine(out, stamp)) {
    dst.format = stamp;
    status = routine(&eyeRecord, &dst, swapOut, false, true, bpp);
  } else if (out == 47) {
    status = stereo::combineFromEyesToCopy(&eyeRecord, &dst, swapOut, false, bpp);
  } else {
    status = stereo::copyFromFramesToFrames(&eyeRecord, &dst, swapOut, false, bpp);
  }
  EXPECT_EQ(status, 0);
  return output.eye1.bytes();
}

// Both test deliverables: one lends its effect the records' buffers where a
// layout is a copy, the other copies (and swaps its output eyes below one half).
TEST(Frames, EveryInputLayoutIntoEveryOutputLayout) {
  constexpr int W = 7, H = 5;
  for (const std::string* path : {&kShell, &kSetForm}) {
    for (int bpp : {3, 4}) {
      Session s(*path, W, H, bpp);
      const Frame host = hostFrame(W, H, bpp);
      for (bool swapIn : {false, true}) {
        for (bool swapOut : {false, true}) {
          s.set(kSwitchIn, swapIn ? 0.75f : 0.25f);
          s.set(kSwitchOut, (swapOut == (path == &kShell)) ? 0.75f : 0.25f);
          for (int in = 0; in < 10; ++in) {
            s.set(kInputType, inputValue(in));
            for (int out = 0; out < 49; ++out) {
              s.set(kOutputType, outputValue(out));
              ASSERT_EQ(s.process(host), expectedOutput(host, W, H, bpp, in, out, swapIn, swapOut))
                  << *path << " bpp " << bpp << " in " << in << " out " << out << " swapIn " << swapIn
                  << " swapOut " << swapOut;
            }
          }
        }
      }
    }
  }
}

// Each slider at 1.0 takes the last entry of its list: the same bytes as a
// value inside that entry.
TEST(Frames, LayoutSlidersAtOneTakeTheLastEntry) {
  constexpr int W = 6, H = 4;
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    Session s(kShell, W, H, bpp);
    s.set(kTestLevel, 0.4f);
    const Frame host = hostFrame(W, H, bpp);
    s.set(kOutputType, 0.03f);  // side by side, so that the input's eyes show
    s.set(kInputType, inputValue(9));
    const Frame lastInput = s.process(host);
    s.set(kInputType, 1.0f);
    EXPECT_EQ(s.process(host), lastInput);
    s.set(kInputType, 0.15f);  // side by side, so that a copy would not hide a swap
    s.set(kSwitchOut, 0.75f);
    s.set(kOutputType, outputValue(48));
    const Frame lastOutput = s.process(host);
    s.set(kOutputType, 1.0f);
    EXPECT_EQ(s.process(host), lastOutput);
  }
}

// Closed forms of a few roads, written from the layouts' definitions.
TEST(Frames, SideBySideInputThroughTheOutputLayouts) {
  constexpr int W = 6, H = 4, half = W / 2;
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    Session s(kShell, W, H, bpp);
    const Frame host = hostFrame(W, H, bpp);
    const auto px = [&](const Frame& f, int x, int y) { return Frame(&f[(y * W + x) * bpp], &f[(y * W + x) * bpp] + bpp); };
    s.set(kInputType, 0.15f);  // side by side
    const struct {
      float outputType;
      float switchIn;
      std::function<Frame(int, int)> expected;  // host pixel the output pixel (x, y) shows
    } roads[] = {
        // Frames out: eye 1, the left half doubled; with "Switch Eyes In", the right half.
        {0.0f, 0.0f, [&](int x, int y) { return px(host, x >> 1, y); }},
        {0.0f, 0.8f, [&](int x, int y) { return px(host, half + (x >> 1), y); }},
        // Top and bottom out: rows 2j + 1 of each eye, eye 1 on top.
        {2.5f / 49, 0.0f,
         [&](int x, int y) { return y < H / 2 ? px(host, x >> 1, 2 * y + 1) : px(host, half + (x >> 1), 2 * (y - H / 2) + 1); }},
        // Lines out: even rows from eye 1, odd rows from eye 2.
        {4.5f / 49, 0.0f, [&](int x, int y) { return y % 2 == 0 ? px(host, x >> 1, y) : px(host, half + (x >> 1), y); }},
        // Columns out: even columns from eye 1, odd from eye 2.
        {5.5f / 49, 0.0f, [&](int x, int y) { return x % 2 == 0 ? px(host, x >> 1, y) : px(host, half + (x >> 1), y); }},
        // Side by side out packs column 2j + 1 of each eye back: the host frame itself.
        {0.03f, 0.0f, [&](int x, int y) { return px(host, x, y); }},
    };
    for (const auto& road : roads) {
      SCOPED_TRACE(road.outputType);
      s.set(kOutputType, road.outputType);
      s.set(kSwitchIn, road.switchIn);
      const Frame out = s.process(host);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(px(out, x, y), road.expected(x, y)) << x << "," << y;
    }
  }
}

// "Switch Eyes Out": above one half in one deliverable, below in the other;
// one half itself never swaps.
TEST(Frames, SwitchEyesOutDirectionPerDeliverable) {
  constexpr int W = 4, H = 2;
  const struct {
    const std::string* path;
    float value;
    bool swaps;
  } cases[] = {{&kShell, 0.0f, false},  {&kShell, 0.49f, false},  {&kShell, 0.5f, false},
               {&kShell, 0.51f, true},  {&kShell, 1.0f, true},    {&kSetForm, 0.0f, true},
               {&kSetForm, 0.49f, true}, {&kSetForm, 0.5f, false}, {&kSetForm, 0.51f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.path + " " + std::to_string(c.value));
    Session s(*c.path, W, H, 4);
    const Frame host = hostFrame(W, H, 4);
    s.set(kInputType, 0.15f);  // side by side in, Frames out: the host sees eye 1
    s.set(kOutputType, 0.0f);
    s.set(kSwitchOut, c.value);
    const Frame out = s.process(host);
    const int column = c.swaps ? W / 2 : 0;  // eye 2 is the right half
    EXPECT_EQ(Frame(out.begin(), out.begin() + 4), Frame(&host[column * 4], &host[column * 4] + 4));
  }
}

TEST(Frames, FxAmountMixesEffectedAndUnprocessedEyes) {
  constexpr int W = 5, H = 3;
  for (int bpp : {3, 4}) {
    for (float fx : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(std::to_string(bpp) + " " + std::to_string(fx));
      Session s(kShell, W, H, bpp);
      s.set(kOutputType, 0.0f);
      s.set(kTestLevel, 0.2f);  // effect: each colour byte XOR 51
      s.set(kFxAmount, fx);
      const Frame host = hostFrame(W, H, bpp);
      const Frame out = s.process(host);
      const int a = int(255.0f * fx);
      for (std::size_t i = 0; i < host.size(); ++i) {
        const int A = host[i], B = host[i] ^ 51;
        const int expected = (bpp == 4 && i % 4 == 3) ? A : int(std::lround(((255.0 - a) * A + a * B) / 255.0));
        ASSERT_EQ(out[i], expected) << i;
      }
    }
  }
}

TEST(Frames, WrappersOnFailureAndUnwrittenPixels) {
  constexpr int W = 5, H = 4;
  Session s(kShell, W, H, 4);
  const Frame host = hostFrame(W, H, 4);
  s.set(kTestMode, 0.95f);  // the effect fails
  Frame inPlace = host;
  EXPECT_EQ(s.plugin.processFrame(s.inst, inPlace.data()), kFailure);
  EXPECT_EQ(inPlace, host);
  Frame output(host.size(), 0x77);
  EXPECT_EQ(s.plugin.processFrameCopy(s.inst, {const_cast<uint8_t*>(host.data())}, output.data()), kFailure);
  EXPECT_EQ(output, Frame(host.size(), 0));
  s.set(kTestMode, 0.0f);

  // The checkerboard leaves its border: the output source shows through.
  s.set(kOutputType, 3.5f / 49);
  Frame copyOut(host.size(), 0x42);
  Frame input = host;
  Frame second = hostFrame(W, H, 4);
  EXPECT_EQ(s.plugin.processFrameCopy(s.inst, {input.data(), second.data(), nullptr}, copyOut.data()), 0u);
  Frame inPlaceOut = s.process(host);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
      const std::size_t o = (std::size_t(y) * W + x) * 4;
      for (int k = 0; k < 4; ++k) {
        if (border) {
          EXPECT_EQ(copyOut[o + k], 0x42) << "copy: previous output contents";
          EXPECT_EQ(inPlaceOut[o + k], host[o + k]) << "in place: the input frame";
        } else {
          EXPECT_EQ(copyOut[o + k], inPlaceOut[o + k]);
        }
      }
    }
  }
}

// An instance's first frame takes its eye buffers. Where memory cannot be had
// (an address space capped after instantiate) each wrapper fails with a
// message that says so, and the frame is refused as every failed frame is. In
// a child of fork, which alone lives under the cap; it reports what it saw.
// Buffers of 128 MiB, so that no free memory the process's allocator already
// holds can serve them; the host's frames are mappings nothing touches but
// the bytes looked at.
TEST(Frames, AFrameWhoseBuffersCannotBeHadSaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own reservations do not fit under a cap";
#else
  constexpr int W = 8192, H = 4096;
  constexpr std::size_t kBytes = std::size_t(W) * H * 4, kEnd = kBytes - 4096;
  const Plugin plugin(kShell);
  int status = 0;
  const std::string text = testsupport::reportOfChild([&] {
    void* inst = plugin.instantiate(W, H, shell::kBitDepth32);
    const auto map = [] {
      void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    };
    uint8_t* host = map();
    uint8_t* output = map();
    if (inst == nullptr || host == nullptr || output == nullptr) return std::string("no instance or no frames");
    const Frame corner = hostFrame(32, 32, 4);  // 4096 bytes
    for (std::size_t at : {std::size_t{0}, kEnd}) {
      std::memcpy(host + at, corner.data(), corner.size());
      std::memset(output + at, 0x77, corner.size());
    }
    testhost::StderrCapture capture;
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    rlimit saved{};
    ::getrlimit(RLIMIT_AS, &saved);
    rlimit cap = saved;
    cap.rlim_cur = pages * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 20);
    if (::setrlimit(RLIMIT_AS, &cap) != 0) return std::string("no cap on the address space");
    const uint32_t inPlaceAnswer = plugin.processFrame(inst, host);
    const uint32_t copyAnswer = plugin.processFrameCopy(inst, {host}, output);
    ::setrlimit(RLIMIT_AS, &saved);
    const Frame zeros(corner.size(), 0);
    bool kept = true, zeroed = true;
    for (std::size_t at : {std::size_t{0}, kEnd}) {
      kept = kept && std::memcmp(host + at, corner.data(), corner.size()) == 0;
      zeroed = zeroed && std::memcmp(output + at, zeros.data(), zeros.size()) == 0;
    }
    return "answers " + std::to_string(inPlaceAnswer) + " " + std::to_string(copyAnswer) + (kept ? ", frame kept" : "") +
           (zeroed ? ", output zeros\n" : "\n") + capture.finish();
  }, std::chrono::seconds(60), status);
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(text,
            "answers 4294967295 4294967295, frame kept, output zeros\n"
            "processFrame Error.: not enough memory for the frame buffers (8192 x 4096 x 4 bytes).\n"
            "processFrameCopy Error.: not enough memory for the frame buffers (8192 x 4096 x 4 bytes).\n");
#endif
}

TEST(Frames, CodeSixteenRunsTheRoutineAgain) {
  Session s(kShell, 4, 2, 4);
  {
    testhost::StderrCapture capture;
    EXPECT_EQ(s.plugin.callNumber(shell::kGetInputStatus, 0, s.inst).u32, kFailure);
    EXPECT_EQ(testhost::parseMessages(capture.finish()),
              (std::vector<std::pair<std::string, std::string>>{{"Error", "No valid input data present"}}));
  }
  const Frame host = hostFrame(4, 2, 4);
  const Frame processed = s.process(host);
  EXPECT_EQ(s.plugin.callNumber(shell::kGetInputStatus, 0, s.inst).u32, 0u);

  Session set(kSetForm, 4, 2, 4);
  set.process(host);
  testhost::StderrCapture capture;
  EXPECT_EQ(set.plugin.callPointer(shell::kGetInputStatus, nullptr, set.inst).u32, kFailure);
  // A word that is not the instance's own frame set is never read through.
  uint8_t foreign[256] = {};
  EXPECT_EQ(set.plugin.callPointer(shell::kGetInputStatus, foreign, set.inst).u32, kFailure);
  EXPECT_EQ(testhost::parseMessages(capture.finish()),
            (std::vector<std::pair<std::string, std::string>>{{"Qov_Multi_Input3DConversion", "fMulti == NULL"}}));
}

// The wrappers write the host's frame only while the host waits for them: a
// later code 16 runs on the instance's own records, not on frames the host
// may have reused or freed since.
TEST(Frames, CodeSixteenLeavesTheLastHostFramesAlone) {
  constexpr int W = 6, H = 3;
  Session s(kShell, W, H, 4);
  s.set(kTestLevel, 0.5f);
  const Frame host = hostFrame(W, H, 4);
  const Frame reused(host.size(), 0x5A);
  Frame inPlace = host;
  ASSERT_EQ(s.plugin.processFrame(s.inst, inPlace.data()), 0u);
  const Frame expected = inPlace;
  inPlace = reused;
  EXPECT_EQ(s.plugin.callNumber(shell::kGetInputStatus, 0, s.inst).u32, 0u);
  EXPECT_EQ(inPlace, reused);

  Frame input = host, output(host.size());
  ASSERT_EQ(s.plugin.processFrameCopy(s.inst, {input.data()}, output.data()), 0u);
  EXPECT_EQ(output, expected);
  input = reused;
  output = reused;
  EXPECT_EQ(s.plugin.callNumber(shell::kGetInputStatus, 0, s.inst).u32, 0u);
  EXPECT_EQ(input, reused);
  EXPECT_EQ(output, reused);
  // And the next frame is the same as the first.
  EXPECT_EQ(s.process(host), expected);
}

TEST(Frames, ThreadsAndInstancesGiveTheSameBytes) {
  constexpr int W = 33, H = 17;
  const Frame host = hostFrame(W, H, 4);
  const float outputs[] = {0.03f, 2.5f / 49, 3.5f / 49, 16.5f / 49, 46.5f / 49};
  std::vector<Frame> reference;
  testsupport::withThreads(1, [&] {
    Session s(kShell, W, H, 4);
    s.set(kInputType, 0.15f);
    for (float o : outputs) {
      s.set(kOutputType, o);
      reference.push_back(s.process(host));
    }
  });
  for (int threads : {3, 8}) {
    testsupport::endsWithin(std::chrono::seconds(60), "frames on " + std::to_string(threads) + " threads", [&] {
      testsupport::withThreads(threads, [&] {
        Session s(kShell, W, H, 4);
        s.set(kInputType, 0.15f);
        for (std::size_t i = 0; i < std::size(outputs); ++i) {
          s.set(kOutputType, outputs[i]);
          EXPECT_EQ(s.process(host), reference[i]) << threads << " threads, output " << outputs[i];
        }
      });
    });
  }
  // Instances on several host threads at once.
  Plugin plugin(kShell);
  std::vector<std::vector<Frame>> results(4);
  testsupport::endsWithin(std::chrono::seconds(60), "frames of instances on 4 host threads", [&] {
    std::vector<std::thread> hostThreads;
    for (int t = 0; t < 4; ++t) {
      hostThreads.emplace_back([&, t] {
        void* inst = plugin.instantiate(W, H, shell::kBitDepth32);
        plugin.setParameter(inst, kTestLevel, 0.0f);
        plugin.setParameter(inst, kInputType, 0.15f);
        for (float o : outputs) {
          plugin.setParameter(inst, kOutputType, o);
          Frame f = host;
          plugin.processFrame(inst, f.data());
          results[t].push_back(f);
        }
        plugin.deInstantiate(inst);
      });
    }
    for (auto& th : hostThreads) th.join();
  });
  for (const auto& r : results) EXPECT_EQ(r, reference);
}

TEST(Frames, ManyInstancesComeAndGo) {
  Plugin plugin(kShell);
  Frame frame = hostFrame(9, 5, 4);
  for (int i = 0; i < 1000; ++i) {
    void* inst = plugin.instantiate(9, 5, i % 2 == 0 ? shell::kBitDepth32 : shell::kBitDepth24);
    ASSERT_NE(inst, nullptr);
    plugin.setParameter(inst, kOutputType, float(i % 49) / 49.0f);
    plugin.setParameter(inst, kInputType, float(i % 10) / 10.0f);
    plugin.processFrame(inst, frame.data());
    ASSERT_EQ(plugin.deInstantiate(inst), 0u);
  }
}

}  // namespace
