#pragma once
// The shipped deliverables as a host finds them: every .so in the plug-in
// folder (QOV_PLUGIN_DIR), sorted. A folder that cannot be read or holds none
// fails the test that asks, rather than giving it nothing to check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

inline std::vector<std::string> shippedDeliverables() {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(QOV_PLUGIN_DIR, ec)) {
    if (e.path().extension() == ".so") paths.push_back(e.path().string());
  }
  if (ec || paths.empty()) ADD_FAILURE() << "no shipped deliverables in " << QOV_PLUGIN_DIR << " " << ec.message();
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace testsupport
