/*
 * Drives one instance of a built deliverable through the test host's Plugin calls. A Session opens
 * the library, makes an instance at a fixed size and depth, sets parameters by name, and processes
 * frames in place. The free functions build on it: noise makes repeatable input, and runSteps
 * interleaves parameter changes with frames. The remaining checks compare runs at two team sizes,
 * test that refused frame-set calls leave the state alone, and run frames between guard bytes.
 */
#include "tests/support/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

// g++ 12 at -O3 takes GuardedImage's fill bound for a possibly wrapped size
// (a false warning), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace testsupport {

Session::Session(const std::string& path, int width, int height, int bytesPerPixel, uint32_t orientation)
    : plugin(path), w(width), h(height), bpp(bytesPerPixel) {
  // A pixel size of 4 asks for 32-bit video and anything else for 24-bit. A failed instantiate is
  // only recorded, so inst stays null and the destructor skips deInstantiate.
  inst = plugin.instantiate(uint32_t(w), uint32_t(h), bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24,
                            orientation);
  EXPECT_NE(inst, nullptr);
}

Session::~Session() {
  if (inst != nullptr) plugin.deInstantiate(inst);
}

void Session::set(const char* name, float value) {
  // A negative index means the name is unknown; the ASSERT then returns before setParameter is
  // called.
  const int index = plugin.parameterIndex(name);
  ASSERT_GE(index, 0) << name;
  EXPECT_EQ(plugin.setParameter(inst, uint32_t(index), value), 0u);
}

void Session::set(const Changes& changes) {
  for (const auto& [name, value] : changes) set(name, value);
}

// Takes the frame by value and processes that copy in place, so the caller's bytes are untouched
// and the returned frame holds the output.
Frame Session::process(Frame frame) {
  EXPECT_EQ(plugin.processFrame(inst, frame.data()), 0u);
  return frame;
}

Frame noise(std::size_t bytes, int seed) {
  Frame f(bytes);
  // A multiplicative hash of the byte index plus a seed term, shifted right by 11 and cut to a
  // byte. For example, i = 1 with seed 0 gives 2654435761 >> 11 = 1296111, whose low byte is 239.
  for (std::size_t i = 0; i < bytes; ++i) f[i] = uint8_t((i * 2654435761u + std::size_t(seed) * 40503u) >> 11);
  return f;
}

std::vector<Frame> runSteps(Session& session, const std::vector<Changes>& steps, int framesPerStep) {
  std::vector<Frame> outputs;
  // Frame f belongs to step f / framesPerStep, and changes apply only at each step's first frame.
  // With framesPerStep 2, frames 0 and 2 apply steps 0 and 1, and each frame's noise is seeded by
  // its frame number.
  for (std::size_t f = 0; f < steps.size() * std::size_t(framesPerStep); ++f) {
    if (f % std::size_t(framesPerStep) == 0) session.set(steps[f / std::size_t(framesPerStep)]);
    outputs.push_back(session.process(noise(session.bytes(), int(f))));
  }
  return outputs;
}

void expectSameBytesAtOneAndEightThreads(const std::function<std::vector<Frame>()>& run) {
  std::vector<Frame> one, eight;
  withThreads(1, [&] { one = run(); });
  withThreads(8, [&] { eight = run(); });
  ASSERT_EQ(one.size(), eight.size());
  for (std::size_t f = 0; f < one.size(); ++f) EXPECT_TRUE(one[f] == eight[f]) << "frame " << f;
}

void expectRefusedFrameSetsChangeNothing(Session& refused, Session& fresh) {
  // stderr is captured across both calls; the single expected message shows that the null call
  // reports and the junk word prints nothing.
  testhost::StderrCapture capture;
  EXPECT_EQ(refused.plugin.callPointer(shell::kGetInputStatus, nullptr, refused.inst).u32, shell::kFailure);
  const uint64_t junk[64] = {};
  EXPECT_EQ(refused.plugin.callPointer(shell::kGetInputStatus, junk, refused.inst).u32, shell::kFailure);
  EXPECT_EQ(testhost::parseMessages(capture.finish()),
            (std::vector<std::pair<std::string, std::string>>{{"Qov_Multi_Input3DConversion", "fMulti == NULL"}}));
  // Both sessions then get the same noise, and their outputs must stay equal frame by frame.
  for (int f = 0; f < 4; ++f) {
    const Frame in = noise(refused.bytes(), f);
    EXPECT_EQ(refused.process(in), fresh.process(in)) << "frame " << f;
  }
}

void expectCleanRuns(const std::string& path, std::initializer_list<Size> sizes, const std::vector<Changes>& steps) {
  for (Size size : sizes) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp);
      Session session(path, size.w, size.h, bpp);
      for (std::size_t f = 0; f < steps.size(); ++f) {
        session.set(steps[f]);
        GuardedImage in(size.w, size.h, bpp), out(size.w, size.h, bpp);
        const Frame pixels = noise(session.bytes(), int(f));
        std::copy(pixels.begin(), pixels.end(), in.data());
        // Each frame goes first through the copying call into a separate guarded output and then
        // in place through processFrame, with the guards checked after both.
        EXPECT_EQ(session.plugin.processFrameCopy(session.inst, {in.data()}, out.data()), 0u) << "frame " << f;
        EXPECT_EQ(session.plugin.processFrame(session.inst, in.data()), 0u) << "frame " << f;
        EXPECT_TRUE(in.guardsIntact() && out.guardsIntact()) << "frame " << f;
      }
    }
  }
}

}  // namespace testsupport
