#pragma once
// An effect's state made by its deliverable's set-up hooks alone, as the
// shell calls them at creation, and released by its teardown: the in-process
// tests run the effect on it without the shell's frame records.

#include <cstddef>
#include <cstdint>

#include "shell/deliverable.h"
#include "shell/instance.h"

namespace testsupport {

class EffectState {
 public:
  EffectState(const shell::Deliverable& deliverable, int32_t width, int32_t height, int32_t bytesPerPixel) {
    obj_.frameWidth = width;
    obj_.frameHeight = height;
    obj_.bitDepth = bytesPerPixel == 4 ? 2 : 1;
    obj_.deliverable = &deliverable;
    const shell::EffectHooks& hooks = deliverable.hooks;
    ok_ = hooks.setupBeforeSlots(obj_) == 0 && hooks.setupAfterReady(obj_) == 0;
  }
  ~EffectState() { obj_.deliverable->hooks.teardown(obj_); }
  EffectState(const EffectState&) = delete;
  EffectState& operator=(const EffectState&) = delete;

  bool ok() const { return ok_; }
  shell::PlugObj& obj() { return obj_; }
  std::size_t imageBytes() const {
    return std::size_t(obj_.frameWidth) * std::size_t(obj_.frameHeight) *
           std::size_t(shell::bytesPerPixelForBitDepth(obj_.bitDepth));
  }

 private:
  shell::PlugObj obj_{};
  bool ok_ = false;
};

}  // namespace testsupport
