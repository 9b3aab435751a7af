#pragma once
// The layouts behind "3D Input Type" and "3D Output Type" by name, in the order
// of the stereo library's own lists, each with a slider value that selects it.

#include <string>
#include <vector>

namespace qovhost {

struct Layout {
  std::string name;  // "side-by-side", "red-cyan", "red-cyan-2", ...
  float value;
};

// Empty for any other parameter.
const std::vector<Layout>& layoutsOf(const std::string& parameterName);

// The layout a value selects, as the plug-ins read it: clamped to 0..1, the
// top of the slider selecting the last layout. Null for any other parameter.
const Layout* layoutSelectedBy(const std::string& parameterName, float value);

}  // namespace qovhost
