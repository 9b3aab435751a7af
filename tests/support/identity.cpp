/*
 * Checks a built deliverable against the identity its test states, only through the test host's
 * Plugin calls. expectIdentity reads the info and extended info records, then the parameter table
 * and its types, then the capability list, and then makes instances at each depth to check their
 * defaults and the refused depth. expectRefusals checks only the frame shapes and the null
 * instance that instantiate and deInstantiate turn down. Fatal checks stop a function early when a
 * record or count is wrong, so the later loops never index past what the plug-in reports.
 */
#include "tests/support/identity.h"

#include <gtest/gtest.h>

namespace testsupport {

// Joins the build's plug-in folder macro, a slash, the name and ".so".
std::string pluginPath(const std::string& name) { return std::string(QOV_PLUGIN_DIR) + "/" + name + ".so"; }

// Gives exactly 16 bytes: a shorter text gets trailing zero bytes and a longer one is cut to its
// first 16, so it compares equal to the raw name field.
std::string padded(const std::string& text) {
  std::string s = text;
  s.resize(16, '\0');
  return s;
}

void expectIdentity(const testhost::Plugin& plugin, const ExpectedIdentity& expected) {
  SCOPED_TRACE(expected.name);
  const shell::PlugInfoStruct* info = plugin.info();
  ASSERT_NE(info, nullptr);
  // The id and name fields are fixed-width and need not be terminated, so they are read as exactly
  // 4 and 16 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->uniqueId), 4), expected.uniqueId);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->pluginName), 16), padded(expected.name));
  EXPECT_EQ(info->apiMajorVersion, 1u);
  EXPECT_EQ(info->apiMinorVersion, 0u);
  EXPECT_EQ(info->pluginType, 0u);

  const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo();
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->pluginMajorVersion, 3u);
  EXPECT_EQ(ext->pluginMinorVersion, expected.minorVersion);
  if (expected.descriptionEndOnly) {
    EXPECT_TRUE(std::string(ext->description).ends_with(expected.description)) << ext->description;
  } else {
    EXPECT_STREQ(ext->description, expected.description.c_str());
  }
  // rfind from position 0 can match only at the start, so 0 means the about text begins with
  // aboutStart; otherwise it answers npos.
  EXPECT_EQ(std::string(ext->about).rfind(expected.aboutStart, 0), 0u) << ext->about;
  EXPECT_EQ(ext->freeFrameExtendedDataSize, 0u);
  EXPECT_EQ(ext->freeFrameExtendedDataBlock, nullptr);

  const std::vector<ParameterRow>& rows = expected.rows;
  const auto count = uint32_t(rows.size());
  // Fatal, so the loop below indexes rows only when both sides hold the same count.
  ASSERT_EQ(plugin.parameterCount(), count);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(plugin.parameterName(i), padded(rows[i].name)) << i;
    EXPECT_EQ(plugin.parameterDefault(i), rows[i].value) << rows[i].name;
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterType, i).u32, expected.parameterType) << rows[i].name;
  }

  for (uint32_t i = 0; i < expected.capabilities.size(); ++i) {
    EXPECT_EQ(plugin.capability(i), expected.capabilities[i]) << "capability " << i;
  }
  // The array holds 22 entries (indices 0 to 21), so index 22, the first past the list, must
  // answer 0.
  EXPECT_EQ(plugin.capability(uint32_t(expected.capabilities.size())), 0u);

  // Instances for 24-bit video are made even where the capability says no.
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    // An 8 x 4 instance at each accepted depth must start at the table's defaults and be released
    // with 0.
    void* inst = plugin.instantiate(8, 4, depth);
    ASSERT_NE(inst, nullptr) << "depth " << depth;
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(plugin.parameter(inst, i), rows[i].value) << rows[i].name;
    EXPECT_EQ(plugin.deInstantiate(inst), 0u);
  }
  EXPECT_EQ(plugin.instantiate(8, 4, shell::kBitDepth16), nullptr);
  EXPECT_EQ(plugin.deInstantiate(nullptr), shell::kFailure);
}

void expectRefusals(const testhost::Plugin& plugin) {
  EXPECT_EQ(plugin.instantiate(16, 8, shell::kBitDepth16), nullptr);
  EXPECT_EQ(plugin.instantiate(0, 8, shell::kBitDepth32), nullptr);
  EXPECT_EQ(plugin.instantiate(16, 0, shell::kBitDepth24), nullptr);
  EXPECT_EQ(plugin.instantiate(8, 0, shell::kBitDepth24), nullptr);
  EXPECT_EQ(plugin.deInstantiate(nullptr), shell::kFailure);
  // One pixel is the smallest frame that must still be accepted.
  void* inst = plugin.instantiate(1, 1, shell::kBitDepth24);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(plugin.deInstantiate(inst), 0u);
}

}  // namespace testsupport
