#pragma once
// What binds one deliverable: its identity, its parameter table and the hooks
// of its effect. The shell reads nothing else of an effect.

#include <span>

#include "platform/buffer.h"
#include "shell/frame.h"
#include "shell/identity.h"
#include "shell/instance.h"

namespace shell {

struct EffectHooks {
  // The effect on one frame, between the input and the output conversion.
  // Answers 0, or -1 to fail the frame. A reference, so that no record can
  // leave it out.
  int (&frame)(const FrameContext&);
  // Right after the bit-depth test, before the parameter slots are filled.
  int (*setupBeforeSlots)(PlugObj&) = nullptr;
  // After fMultiReady is set.
  int (*setupAfterReady)(PlugObj&) = nullptr;
  // After the shell's half of the teardown; must cope with a partly built
  // instance (fields the set-up never reached are null). Every effect's is
  // destroyEffectState of its state's type.
  void (*teardown)(PlugObj&) = nullptr;
  // Function code 16 runs the frame on the frame set the host names (which
  // must be the instance's own, or none) rather than always on its own.
  bool takesFrameSet = false;
  // The effect only reads its input eyes, writes every byte of both output
  // eyes without reading them first, and fails, if at all, before it writes
  // them. Where a layout is a plain copy that cannot fail (records of one
  // size), the conversion steps may then lend the frame the buffers the copy
  // would read or write, the output possibly the host's frame.
  bool eyesOnLoan = false;
};

// The teardown hook of an effect whose set-up made its state with
// platform::create: the state's destructor releases whatever the set-up
// reached, and a state never made (null) is nothing.
template <class State>
void destroyEffectState(PlugObj& obj) noexcept {
  platform::destroy(static_cast<State*>(obj.effect));
  obj.effect = nullptr;
}

struct Deliverable {
  const Identity& identity;
  std::span<const ParamDef> parameters;
  EffectHooks hooks;
};

consteval bool validDeliverable(const Deliverable& d) {
  return validIdentity(d.identity) && d.parameters.size() == d.identity.parameterCount &&
         d.parameters.size() <= kMaxParameters;
}

}  // namespace shell
