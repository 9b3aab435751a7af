// Qov3DSprocket1 as a host sees it: loaded with dlopen and driven through
// plugMain alone.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/frames.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"
// g++ 12 at -O3 takes GuardedImage's fill bound for a possibly wrapped size
// where it is inlined with sizes it cannot see (a false warning).
#pragma GCC diagnostic ignored "-Wstringop-overflow"

namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DSprocket1.so";

const testsupport::ExpectedIdentity kIdentity{
    .name = "Qov3DSprocket1",
    .uniqueId = "wup7",
    .minorVersion = 979,
    .description = "Advanced film strip effect (delayed input) with per frame zoom/stretch/offset++, does not add 3D "
                   "but works for 3D In=>Out.",
    .aboutStart = "Qov3DSprocket1 - Version 3.x - ",
    .rows = {{"Feed Blend", 0.0f},     {"Count X", 0.18f},        {"Count Y", 0.18f},
             {"Flip H", 0.1f},         {"Flip V", 0.1f},          {"Scale X", 0.5f},
             {"Scale Y", 0.5f},        {"Scale Z", 0.5f},         {"Rotation", 0.5f},
             {"Offset X", 0.5f},       {"Offset Y", 0.5f},        {"Wobble", 0.01f},
             {"3D Input Type", 0.0f},  {"3D Output Type", 0.0f},  {"CtrX Left Eye", 0.3f},
             {"CtrX Right Eye", 0.7f}, {"Switch Eyes In", 0.0f},  {"Switch Eyes Out", 0.0f}},
    // 24-bit video is not offered, yet instances for it are made.
    .capabilities = {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(SprocketPlugin, IdentityParametersAndDefaults) { testsupport::expectIdentity(Plugin(kPath), kIdentity); }

// One instance at one frame size; pixels addressed as the picture is
// displayed, whatever the orientation.
struct Session : testsupport::Session {
  bool bottomUp;
  Session(int width, int height, int bytes, uint32_t orientation = 1)
      : testsupport::Session(kPath, width, height, bytes, orientation), bottomUp(orientation == 2) {}
  std::size_t at(int x, int displayRow) const {
    return (std::size_t(bottomUp ? h - 1 - displayRow : displayRow) * w + x) * bpp;
  }
  // A frame whose every pixel is `colour`.
  Frame uniform(const std::array<uint8_t, 3>& colour) const {
    Frame f(bytes(), 255);
    for (std::size_t i = 0; i < f.size(); i += bpp) std::copy(colour.begin(), colour.end(), f.begin() + i);
    return f;
  }
};

// The colour of frame k: distinct for every frame of a test.
std::array<uint8_t, 3> colourOf(int k) { return {uint8_t(20 + 7 * k), uint8_t(250 - 5 * k), uint8_t(3 * k)}; }

std::array<uint8_t, 3> colourAt(const Frame& f, const Session& s, int x, int displayRow) {
  const std::size_t i = s.at(x, displayRow);
  return {f[i], f[i + 1], f[i + 2]};
}

// Frames of one colour each: after frame n the slot i (reading order on the
// screen, the oldest at the top left) shows frame n - 15 + i, black before
// any frame reached it.
TEST(SprocketPlugin, SlotsShowDelayedFramesOldestAtTheTopLeft) {
  constexpr int W = 64, H = 32;  // 16 x 8 tiles
  for (uint32_t orientation : {1u, 2u}) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", " << bpp << " bytes");
      Session s(W, H, bpp, orientation);
      for (int n = 0; n < 20; ++n) {
        const Frame out = s.process(s.uniform(colourOf(n)));
        if (n != 3 && n < 15) continue;
        for (int i = 0; i < 16; ++i) {
          const int shown = n - 15 + i;
          const std::array<uint8_t, 3> expected = shown < 0 ? std::array<uint8_t, 3>{} : colourOf(shown);
          EXPECT_EQ(colourAt(out, s, (i % 4) * 16 + 8, (i / 4) * 8 + 4), expected) << "frame " << n << ", slot " << i;
        }
      }
    }
  }
}

// The picture's left half dark and right half bright, its top half dark and
// bottom half bright, as displayed: each slot shows whether it is mirrored
// or upside down. From the newest slot (bottom right) every step left
// mirrors with "Flip H", every screen row up turns it over with "Flip V".
TEST(SprocketPlugin, FlipPatterns) {
  constexpr int W = 48, H = 24;
  struct Counts {
    int x, y;
    float valueX, valueY;
  };
  for (Counts counts : {Counts{4, 4, 0.18f, 0.18f}, {3, 3, 0.1f, 0.1f}, {2, 4, 0.0f, 0.18f}}) {
    for (bool flipH : {false, true}) {
      for (bool flipV : {false, true}) {
        for (uint32_t orientation : {1u, 2u}) {
          SCOPED_TRACE(::testing::Message() << counts.x << " x " << counts.y << " tiles, Flip H " << flipH
                                            << ", Flip V " << flipV << ", orientation " << orientation);
          Session s(W, H, 4, orientation);
          s.set("Count X", counts.valueX);
          s.set("Count Y", counts.valueY);
          s.set("Flip H", flipH ? 0.5f : 0.49f);
          s.set("Flip V", flipV ? 1.0f : 0.0f);
          s.set("CtrX Left Eye", 0.5f);  // the tile's column c reads column c x countX
          Frame in(s.bytes(), 255);
          for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
              in[s.at(x, y)] = x < W / 2 ? 40 : 200;
              in[s.at(x, y) + 1] = y < H / 2 ? 40 : 200;
            }
          }
          Frame out;
          for (int f = 0; f <= counts.x * counts.y; ++f) out = s.process(in);
          const int tw = W / counts.x, th = H / counts.y;
          for (int j = 0; j < counts.y; ++j) {
            for (int k = 0; k < counts.x; ++k) {
              const bool mirrored = flipH && (counts.x - 1 - k) % 2 == 1;
              const bool upsideDown = flipV && (counts.y - 1 - j) % 2 == 1;
              const int x0 = k * tw, y0 = j * th;
              EXPECT_EQ(out[s.at(x0, y0 + th / 2)], mirrored ? 200 : 40) << "slot (" << k << ", " << j << ") left";
              EXPECT_EQ(out[s.at(x0 + tw - 1, y0 + th / 2)], mirrored ? 40 : 200) << "slot (" << k << ", " << j << ") right";
              EXPECT_EQ(out[s.at(x0 + tw / 2, y0) + 1], upsideDown ? 200 : 40) << "slot (" << k << ", " << j << ") top";
              EXPECT_EQ(out[s.at(x0 + tw / 2, y0 + th - 1) + 1], upsideDown ? 40 : 200)
                  << "slot (" << k << ", " << j << ") bottom";
            }
          }
        }
      }
    }
  }
}

// A change of counts carries the newest pictures into the new grid, and the
// oldest into every slot past the old count.
TEST(SprocketPlugin, ReLayoutBetweenFourByFourAndTwoByTwo) {
  constexpr int W = 64, H = 32;
  for (uint32_t orientation : {1u, 2u}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
    Session s(W, H, 4, orientation);
    for (int n = 0; n < 16; ++n) s.process(s.uniform(colourOf(n)));  // slots show frames 0 .. 15
    s.set("Count X", 0.0f);
    s.set("Count Y", 0.0f);
    Frame out = s.process(s.uniform(colourOf(16)));
    // 2 x 2 tiles of 32 x 16: the three newest old pictures, then the input.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(colourAt(out, s, (i % 2) * 32 + 16, (i / 2) * 16 + 8), colourOf(13 + i)) << "2 x 2, slot " << i;
    }
    // Back to 4 x 4: slots 0 to 11 the oldest of the four (frame 13), then
    // frames 14 to 16, and the input.
    s.set("Count X", 0.18f);
    s.set("Count Y", 0.18f);
    out = s.process(s.uniform(colourOf(17)));
    for (int i = 0; i < 16; ++i) {
      const int shown = i < 12 ? 13 : i + 2;
      EXPECT_EQ(colourAt(out, s, (i % 4) * 16 + 8, (i / 4) * 8 + 4), colourOf(shown)) << "4 x 4, slot " << i;
    }
  }
}

// "Scale Z" is shown and read by nothing; the newest slot is opaque whatever
// the feed.
TEST(SprocketPlugin, ScaleZIsInertAndTheNewestSlotOpaque) {
  Session plain(40, 20, 4), zoomed(40, 20, 4);
  zoomed.set("Scale Z", 0.9f);
  for (Session* s : {&plain, &zoomed}) s->set("Feed Blend", 0.6f);
  for (int n = 0; n < 5; ++n) {
    Frame in(plain.bytes());
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7 + n * 31);
    const Frame out = plain.process(in);
    EXPECT_EQ(zoomed.process(in), out) << "frame " << n;
    for (int y = 15; y < 20; ++y)
      for (int x = 30; x < 40; ++x) EXPECT_EQ(out[plain.at(x, y) + 3], 255) << "(" << x << ", " << y << ")";
  }
}

// The same frames with one thread and with eight, through every step.
TEST(SprocketPlugin, OneAndEightThreadsGiveTheSameBytes) {
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    testsupport::expectSameBytesAtOneAndEightThreads([&] {
      std::vector<Frame> outputs;
      Session session(160, 120, bpp);
      const std::vector<testsupport::Changes> steps = {
          {},
          {{"Flip H", 1.0f}, {"Flip V", 1.0f}},
          {{"Count X", 1.0f}, {"Count Y", 0.5f}, {"Rotation", 0.8f}, {"Wobble", 1.0f}},
          {{"Feed Blend", 0.5f}, {"Scale X", 0.1f}},
          {{"Count X", 0.1f}, {"Count Y", 1.0f}},
          {{"Feed Blend", 0.0f}, {"Offset X", 0.2f}},
      };
      for (std::size_t f = 0; f < steps.size(); ++f) {
        session.set(steps[f]);
        Frame in(session.bytes());
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 13 + f * 41 + (i >> 7));
        outputs.push_back(session.process(in));
      }
      return outputs;
    });
  }
}

// Frames narrower or lower than the counts ("Count X" 1 asks for 16 tiles
// across), a frame of one pixel, a lopsided one and one wider than 16.16
// positions reach, through both wrappers with guard bytes around the host's
// frames; the sanitizer build checks every access. Where no grid fits, the
// mosaic (black) is shown.
TEST(SprocketPlugin, AwkwardSizesRunClean) {
  struct Size {
    int w, h;
  };
  for (Size size : {Size{1, 1}, {2, 3}, {15, 7}, {4097, 5}, {65536, 2}}) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp);
      Session s(size.w, size.h, bpp);
      s.set("Count X", 1.0f);
      for (int f = 0; f < 4; ++f) {
        if (f == 2) {
          s.set("Count Y", 1.0f);
          s.set("Feed Blend", 0.5f);
          s.set("Rotation", 0.3f);
          s.set("Flip H", 1.0f);
        }
        testsupport::GuardedImage in(size.w, size.h, bpp, uint8_t(100 + f)), out(size.w, size.h, bpp);
        EXPECT_EQ(s.plugin.processFrameCopy(s.inst, {in.data()}, out.data()), 0u) << "frame " << f;
        EXPECT_EQ(s.plugin.processFrame(s.inst, in.data()), 0u) << "frame " << f;
        EXPECT_TRUE(in.guardsIntact() && out.guardsIntact()) << "frame " << f;
        const bool fits = size.w >= 2 && size.h >= 2 && size.w <= 65535;
        // Without a feed the newest slot (bottom right) holds the input;
        // without a grid all is black.
        if (f < 2) {
          EXPECT_EQ(in.pixel(size.w - 1, size.h - 1)[0], fits ? 100 + f : 0) << "frame " << f;
        }
      }
    }
  }
}

}  // namespace
