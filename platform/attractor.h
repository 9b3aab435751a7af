#pragma once
// A fixed point that pulls moving points toward itself, in the units of the
// cloud it belongs to. Effects seed a few of them once and never move them.

namespace platform {

struct Attractor {
  float x;
  float y;
  float z;
};

}  // namespace platform
