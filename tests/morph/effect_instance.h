#pragma once
// An instance of the morph effect made through its own set-up hooks, without
// the shell's frame records, driven one frame at a time on test eyes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "effects/morph/frame.h"
#include "effects/morph/hooks.h"
#include "effects/morph/state.h"
#include "tests/support/frames.h"

namespace morphtest {

class EffectInstance {
 public:
  EffectInstance(int32_t width, int32_t height, int32_t bitDepth, int32_t orientation,
                 const morph::MapBuilders& builders)
      : obj_(std::make_unique<shell::PlugObj>()) {
    obj_->frameWidth = width;
    obj_->frameHeight = height;
    obj_->bitDepth = bitDepth;
    obj_->orientation = orientation;
    ok_ = morph::setupBeforeSlots(*obj_) == 0;
    for (std::size_t i = 0; i < morph::kMorphParameters.size(); ++i) {
      obj_->paramSlots[i].value = morph::kMorphParameters[i].defaultValue;
    }
    ok_ = ok_ && morph::setupAfterReady(*obj_, builders) == 0;
  }
  ~EffectInstance() { morph::kMorph1.hooks.teardown(*obj_); }
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  bool ok() const { return ok_; }
  shell::PlugObj& obj() { return *obj_; }
  morph::MorphState& state() { return morph::stateOf(*obj_); }
  int32_t bpp() const { return shell::bytesPerPixelForBitDepth(obj_->bitDepth); }
  void set(uint32_t index, float value) { obj_->paramSlots[index].value = value; }
  float param(uint32_t index) const { return obj_->param(index); }

  // One frame as the shell hands it over: the slots' values, these eyes.
  void frame(testsupport::TwoEyeFrame& in, testsupport::TwoEyeFrame& out) {
    const shell::ParameterSnapshot values = shell::takeParameterSnapshot({obj_->paramSlots, morph::param::kCount});
    morph::runEffect({obj_->effect,
                      values.all(),
                      {{in.eye1.data(), in.eye2.data()}, {out.eye1.data(), out.eye2.data()}},
                      obj_->frameWidth,
                      obj_->frameHeight,
                      bpp(),
                      obj_->orientation});
  }

 private:
  std::unique_ptr<shell::PlugObj> obj_;
  bool ok_ = false;
};

}  // namespace morphtest
