#pragma once
// What binds one deliverable: its identity, its parameter table and the hooks
// of its effect. The shell reads nothing else of an effect.

#include <span>

#include "shell/identity.h"
#include "shell/instance.h"
#include "stereo/frames.h"

namespace shell {

struct EffectHooks {
  // Right after the bit-depth test, before the parameter slots are filled.
  int (*setupBeforeSlots)(PlugObj&) = nullptr;
  // After fMultiReady is set.
  int (*setupAfterReady)(PlugObj&) = nullptr;
  // After the shell's half of the teardown; must cope with a partly built
  // instance (fields the set-up never reached are null).
  void (*teardown)(PlugObj&) = nullptr;
  // The per-frame routine, in one of two forms: the instance alone, or the
  // instance and the frame set to work on.
  int (*processFrameMulti)(PlugObj&) = nullptr;
  int (*processFrameMultiWithSet)(PlugObj&, stereo::MultiFrameSet*) = nullptr;
  // The effect only reads the eyes of processMultiFrameIn1, writes every byte
  // of both eyes of processMultiFrameOut1 without reading them first, and
  // fails, if at all, before it writes them. Where a layout is a plain copy
  // that cannot fail (records of one size), the conversion steps may then
  // lend those records the buffers the copy would read or write, the output
  // possibly the host's frame, for one frame.
  bool eyesOnLoan = false;
};

struct Deliverable {
  const Identity& identity;
  std::span<const ParamDef> parameters;
  EffectHooks hooks;
};

// Every parameter slot of the instance to [0, 1], in place.
inline void clampParameters(PlugObj& obj) {
  for (std::size_t i = 0; i < obj.deliverable->parameters.size(); ++i) {
    obj.paramSlots[i].value = clampParameter(obj.paramSlots[i].value);
  }
}

consteval bool validDeliverable(const Deliverable& d) {
  return validIdentity(d.identity) && d.parameters.size() == d.identity.parameterCount &&
         d.parameters.size() <= kMaxParameters &&
         ((d.hooks.processFrameMulti == nullptr) != (d.hooks.processFrameMultiWithSet == nullptr));
}

}  // namespace shell
