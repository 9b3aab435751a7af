// Every function code of the entry point, through dlopen, on the shell's test
// deliverable (two effect parameters, then the seven stereo rows).

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/deadline.h"
#include "tests/support/shipped.h"

namespace {

using shell::kFailure;
using testhost::Plugin;

// The shell's test deliverable answers nine parameters, the rows of kTable below; every index from
// kCount up must answer failure.
constexpr uint32_t kCount = 9;

// Names come back as 16-byte fields, so the expected text is padded to match: resize fills the
// tail with zero bytes, e.g. "Test Level" (10 characters) gains 6 zeros, and a text longer than 16
// would be cut.
std::string padded(const std::string& text) {
  std::string s = text;
  s.resize(16, '\0');
  return s;
}

// Each test loads the shell's test deliverable through its own Plugin.
class Entry : public ::testing::Test {
 protected:
  Plugin plugin{QOV_TEST_SHELL_SO};
};

TEST_F(Entry, CodesOutsideTheTableAnswerFailure) {
  int dummy = 0;
  // Codes just past the table and the two largest 32-bit values fail alike, whether the instance
  // argument is null or not.
  for (uint32_t code : {17u, 18u, 100u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    EXPECT_EQ(plugin.callNumber(code, 0).u32, kFailure) << code;
    EXPECT_EQ(plugin.callNumber(code, 5, &dummy).u32, kFailure) << code;
  }
}

TEST_F(Entry, InitialiseAndDeInitialiseDoNothing) {
  EXPECT_EQ(plugin.callNumber(shell::kInitialise, 0).bits, 0u);
  EXPECT_EQ(plugin.callNumber(shell::kDeInitialise, 0).bits, 0u);
  void* inst = plugin.instantiate(4, 2, shell::kBitDepth32);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(plugin.deInstantiate(inst), 0u);
  EXPECT_EQ(plugin.callNumber(shell::kInitialise, 0).bits, 0u);
  EXPECT_EQ(plugin.callNumber(shell::kDeInitialise, 0).bits, 0u);
}

TEST_F(Entry, InstanceCodesWithoutAnInstanceAnswerFailure) {
  for (uint32_t code : {shell::kProcessFrame, shell::kGetParameterDisplay, shell::kSetParameter,
                        shell::kGetParameter, shell::kDeInstantiate, shell::kProcessFrameCopy,
                        shell::kGetInputStatus}) {
    // A capture for each code, so that any message written to standard error is tied to the code
    // that caused it; a missing instance must fail silently.
    testhost::StderrCapture capture;
    EXPECT_EQ(plugin.callNumber(code, 0, nullptr).u32, kFailure) << code;
    EXPECT_EQ(capture.finish(), "") << "no message for code " << code;
  }
}

// The record is checked field by field: four bytes of unique id and the 16-byte name with zero
// padding; a second call must give the same address, so the record is not rebuilt per call.
TEST_F(Entry, InfoRecordAtOneAddress) {
  const shell::PlugInfoStruct* info = plugin.info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->apiMajorVersion, 1u);
  EXPECT_EQ(info->apiMinorVersion, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->uniqueId), 4), "QTst");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->pluginName), 16), padded("Qov3DTestShell"));
  EXPECT_EQ(info->pluginType, 0u);
  EXPECT_EQ(plugin.info(), info);
}

// Hosts ask for the info records on any thread, while others process frames:
// every answer is the one address, holding the whole name, never a torn one.
TEST_F(Entry, InfoRecordsWhileOtherThreadsAskAndProcess) {
  const shell::PlugInfoStruct* info = plugin.info();
  const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo();
  const std::string name = padded("Qov3DTestShell");
  std::atomic<int> wrong{0};
  // Two of the six threads each process 200 frames on an instance of their own, while the other
  // four read both records 20000 times each; wrong counts every changed address, differing name
  // byte or missing description, and endsWithin limits the run to 60 s.
  testsupport::endsWithin(std::chrono::seconds(60), "frames and info records on 6 host threads", [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        if (t < 2) {
          void* inst = plugin.instantiate(32, 16, shell::kBitDepth32);
          std::vector<uint8_t> frame(32 * 16 * 4, uint8_t(t));
          for (int i = 0; i < 200; ++i) plugin.processFrame(inst, frame.data());
          plugin.deInstantiate(inst);
          return;
        }
        for (int i = 0; i < 20000; ++i) {
          const auto* seen = plugin.info();
          if (seen != info || std::memcmp(seen->pluginName, name.data(), 16) != 0) ++wrong;
          if (plugin.extendedInfo() != ext || ext->description == nullptr) ++wrong;
        }
      });
    }
    for (auto& t : threads) t.join();
  });
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Entry, ExtendedInfo) {
  const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo();
  ASSERT_NE(ext, nullptr);
  // The extended record's versions and texts are exact; it carries no extended data block, and it
  // too stays at one address.
  EXPECT_EQ(ext->pluginMajorVersion, 3u);
  EXPECT_EQ(ext->pluginMinorVersion, 1u);
  EXPECT_STREQ(ext->description, "Shell test deliverable");
  EXPECT_STREQ(ext->about, "Qov3DTestShell - Version 3.x - for tests only");
  EXPECT_EQ(ext->freeFrameExtendedDataSize, 0u);
  EXPECT_EQ(ext->freeFrameExtendedDataBlock, nullptr);
  EXPECT_EQ(plugin.extendedInfo(), ext);
}

TEST_F(Entry, CapabilitiesByUnsignedIndex) {
  // Indices 0 to 21 answer these values; every index past them answers 0, including 0x80000000 and
  // 0xFFFFFFFF, which would be negative if read as signed.
  const uint32_t expected[22] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 65535, 65535, 65535, 65535};
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(plugin.capability(i), expected[i]) << i;
  for (uint32_t i : {22u, 23u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(plugin.capability(i), 0u) << i;
}

struct Row {
  const char* name;
  float value;
};
const Row kTable[kCount] = {{"Test Level", 0.2f},     {"Test Mode", 0.75f},     {"FX Amount", 1.0f},
                            {"3D Input Type", 0.0f},  {"3D Output Type", 0.03f}, {"CtrX Left Eye", 0.15f},
                            {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0.0f},  {"Switch Eyes Out", 0.0f}};

TEST_F(Entry, ParameterTableThroughCodes4To6) {
  EXPECT_EQ(plugin.parameterCount(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(kTable[i].name);
    EXPECT_EQ(plugin.parameterName(i), padded(kTable[i].name));
    // Defaults are compared as bit patterns, so each must be the exact float of its row.
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterDefault, i).u32, std::bit_cast<uint32_t>(kTable[i].value));
  }
  // 0.03 is stored as its nearest single-precision value.
  EXPECT_EQ(plugin.callNumber(shell::kGetParameterDefault, 4).u32, 0x3CF5C28Fu);
  for (uint32_t i : {kCount, kCount + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterName, i).u32, kFailure) << i;
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterDefault, i).u32, kFailure) << i;
  }
}

TEST_F(Entry, ParameterTypeForEveryIndex) {
  // Type 10 is answered for every index, even those at or past the count.
  for (uint32_t i : {0u, kCount - 1, kCount, 0xFFFFFFFFu}) {
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterType, i).u32, 10u) << i;
  }
}

TEST_F(Entry, InstantiateAcceptsOnly24And32BitFrames) {
  const struct {
    uint32_t w, h, depth;
    bool accepted;
  } cases[] = {{16, 8, 0, false}, {16, 8, 3, false}, {16, 8, 0xFFFFFFFF, false}, {0, 8, 2, false},
               {16, 0, 1, false}, {0x80000000u, 1, 2, false}, {16, 8, 1, true}, {16, 8, 2, true},
               {1, 1, 2, true}};
  for (const auto& c : cases) {
    void* inst = plugin.instantiate(c.w, c.h, c.depth);
    EXPECT_EQ(inst != nullptr, c.accepted) << c.w << "x" << c.h << " depth " << c.depth;
    if (inst != nullptr) {
      EXPECT_EQ(plugin.deInstantiate(inst), 0u);
    }
  }
  // With no VideoInfo at all, instantiate answers failure rather than read through null.
  EXPECT_EQ(plugin.callPointer(shell::kInstantiate, nullptr).u32, kFailure);
}

TEST_F(Entry, SlotsStartAtDefaultsAndStoreUnclamped) {
  void* inst = plugin.instantiate(8, 4, shell::kBitDepth32);
  ASSERT_NE(inst, nullptr);
  for (uint32_t i = 0; i < kCount; ++i) {
    // A fresh instance's slots hold the table's defaults bit for bit.
    EXPECT_EQ(plugin.callNumber(shell::kGetParameter, i, inst).u32, std::bit_cast<uint32_t>(kTable[i].value)) << i;
  }
  // Values outside 0 to 1, and not-a-number, are stored as given; only a frame clamps them.
  EXPECT_EQ(plugin.setParameter(inst, 0, 1.5f), 0u);
  EXPECT_EQ(plugin.setParameter(inst, 1, -0.25f), 0u);
  EXPECT_EQ(plugin.setParameter(inst, 2, std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(plugin.parameter(inst, 0), 1.5f);
  EXPECT_EQ(plugin.parameter(inst, 1), -0.25f);
  EXPECT_TRUE(std::isnan(plugin.parameter(inst, 2)));
  // Indices at or past the count touch nothing.
  EXPECT_EQ(plugin.setParameter(inst, kCount, 0.5f), kFailure);
  EXPECT_EQ(plugin.callNumber(shell::kGetParameter, kCount, inst).u32, kFailure);
  EXPECT_EQ(plugin.callPointer(shell::kSetParameter, nullptr, inst).u32, kFailure);

  // The next frame clamps every slot; not-a-number becomes 0.
  std::vector<uint8_t> frame(8 * 4 * 4, 0);
  EXPECT_EQ(plugin.processFrame(inst, frame.data()), 0u);
  EXPECT_EQ(plugin.parameter(inst, 0), 1.0f);
  EXPECT_EQ(plugin.parameter(inst, 1), 0.0f);
  EXPECT_EQ(plugin.parameter(inst, 2), 0.0f);
  // Slot 5 was never set and its default 0.15 is already in range, so the clamp leaves it as it
  // was.
  EXPECT_EQ(plugin.parameter(inst, 5), 0.15f);
  EXPECT_EQ(plugin.deInstantiate(inst), 0u);
}

TEST_F(Entry, ProcessFrameCopyWithoutInputFramesChangesNothing) {
  void* inst = plugin.instantiate(2, 2, shell::kBitDepth24);
  ASSERT_NE(inst, nullptr);
  plugin.setParameter(inst, 0, 2.0f);
  std::vector<uint8_t> out(2 * 2 * 3, 0x33);
  testhost::StderrCapture capture;
  // An empty input list fails with no message and before the clamp a frame applies: slot 0 keeps
  // 2.0 and all 12 output bytes keep 0x33.
  EXPECT_EQ(plugin.processFrameCopy(inst, {}, out.data()), kFailure);
  EXPECT_EQ(capture.finish(), "");
  EXPECT_EQ(plugin.parameter(inst, 0), 2.0f);
  EXPECT_EQ(out, std::vector<uint8_t>(12, 0x33));
  plugin.deInstantiate(inst);
}

// The 16 bytes of code 7's answer, written out: spaces, the "%f" text and its
// zero from byte 0, the spaces after that zero kept. On a fresh Qov3DMorph1
// instance "FX Amount" (12) holds 1 and "CtrX Left Eye" (15) 0.15.
TEST(DisplayText, ExactBytesOfEachText) {
  // Loaded from the shipped plug-in directory rather than the shell, since the indices 12 and 15
  // are those of Qov3DMorph1.
  const Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/Qov3DMorph1.so");
  void* inst = plugin.instantiate(8, 4, shell::kBitDepth32);
  ASSERT_NE(inst, nullptr);
  using B = std::string;
  EXPECT_EQ(plugin.parameterDisplay(inst, 12), B("1.000000\0       ", 16));
  EXPECT_EQ(plugin.parameterDisplay(inst, 15), B("0.150000\0       ", 16));
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    std::string bytes;
  } cases[] = {
      {0.5f, B("0.500000\0       ", 16)},
      {0.0f, B("0.000000\0       ", 16)},
      {-0.25f, B("-0.250000\0      ", 16)},
      {12345678.0f, B("12345678.000000\0", 16)},
      // Longer texts are cut to 15 characters, so the zero byte still fits.
      {100000000.0f, B("100000000.00000\0", 16)},
      {-10000000.0f, B("-10000000.00000\0", 16)},
      {3.0e38f, B("300000000549775\0", 16)},
      // Texts shorter than a word also end the second word with a zero.
      {std::numeric_limits<float>::quiet_NaN(), B("nan\0           \0", 16)},
      {-std::numeric_limits<float>::quiet_NaN(), B("-nan\0          \0", 16)},
      {kInf, B("inf\0           \0", 16)},
      {-kInf, B("-inf\0          \0", 16)},
  };
  // Each value is set on "FX Amount" and its text read back, so every case runs through the same
  // slot.
  for (const auto& c : cases) {
    plugin.setParameter(inst, 12, c.value);
    EXPECT_EQ(plugin.parameterDisplay(inst, 12), c.bytes) << c.value;
  }
  // Index 19 lies past that deliverable's parameters, so code 7 answers failure for it.
  EXPECT_EQ(plugin.callNumber(shell::kGetParameterDisplay, 19, inst).u32, kFailure);
  plugin.deInstantiate(inst);
}

}  // namespace

// Host threads asking for the same parameter's display text while another
// sets it: each answer, read as a host reads it at any moment, ends within
// its 16 bytes. (The words are read as the library writes them, whole, so
// that the thread sanitizer sees no race of the test's own.)
TEST(DisplayText, EveryAnswerEndsWithinSixteenBytesWhileThreadsAsk) {
  // Asks for each of the two asking threads, so 2 * kAsks answers are checked per deliverable.
  constexpr int kAsks = 100000;
  // Texts of 3, 4, 8, 9 and 15 characters.
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.5f,
                          -std::numeric_limits<float>::infinity(), -0.25f, -1e7f, 1e30f};
  // The shell and every shipped deliverable, each loaded and checked in turn.
  std::vector<std::string> paths{QOV_TEST_SHELL_SO};
  for (std::string& path : testsupport::shippedDeliverables()) paths.push_back(std::move(path));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Plugin plugin(path);
    void* inst = plugin.instantiate(4, 2, shell::kBitDepth32);
    ASSERT_NE(inst, nullptr);
    std::atomic<bool> done{false};
    // The setter cycles through the values until done, so texts of different lengths keep
    // replacing one another while they are read.
    std::thread setter([&] {
      for (std::size_t n = 0; !done.load(std::memory_order_relaxed); ++n) {
        plugin.setParameter(inst, 0, values[n % std::size(values)]);
      }
    });
    std::atomic<int> unterminated{0};
    const auto ask = [&] {
      for (int i = 0; i < kAsks; ++i) {
        const shell::Word answer = plugin.callNumber(shell::kGetParameterDisplay, 0, inst);
        uint64_t words[2];
        // The answer points at 16 bytes, read as two 64-bit words with relaxed atomic loads;
        // memchr then finds a zero byte among all 16, or counts the answer as unterminated.
        for (int w = 0; w < 2; ++w) words[w] = __atomic_load_n(static_cast<const uint64_t*>(answer.ptr) + w, __ATOMIC_RELAXED);
        if (std::memchr(words, 0, sizeof words) == nullptr) unterminated.fetch_add(1);
      }
    };
    // The setter stops only after both askers have joined, so every ask overlaps writes; done is
    // set inside the deadline so a hang there is also caught.
    testsupport::endsWithin(std::chrono::seconds(60), "display texts of " + path + " asked on two threads", [&] {
      std::thread asker(ask);
      ask();
      asker.join();
      done = true;
      setter.join();
    });
    // Every answer must end within its 16 bytes, whatever value was being written at the time.
    EXPECT_EQ(unterminated.load(), 0) << "of " << 2 * kAsks << " answers";
    plugin.deInstantiate(inst);
  }
}
