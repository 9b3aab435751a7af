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

}  // namespace qovhost
