#pragma once
// What a host reads from a deliverable before it makes an instance, checked
// through plugMain alone. Each deliverable's test states its own values; the
// checks are the same for all.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/plugin_host.h"

namespace testsupport {

struct ParameterRow {
  const char* name;
  float value;
};

struct ExpectedIdentity {
  std::string name;      // also the library's file name
  std::string uniqueId;  // four characters
  uint32_t minorVersion;
  std::string description;
  // The description need only end with the text above; a few carry a
  // lead-in that the test does not fix.
  bool descriptionEndOnly = false;
  std::string aboutStart;  // the about text begins with this
  std::vector<ParameterRow> rows;
  uint32_t parameterType = 10;  // answered for every row
  std::array<uint32_t, 22> capabilities;
};

// The deliverable's file in the built plug-in folder.
std::string pluginPath(const std::string& name);

// The name as the info record holds it: 16 bytes, zero-padded.
std::string padded(const std::string& text);

// The info and extended info records, the parameter table and types, the
// capabilities, the defaults in new 24- and 32-bit instances, and the
// refusal of 16-bit video and of a null instance.
void expectIdentity(const testhost::Plugin& plugin, const ExpectedIdentity& expected);

// 16-bit video, frames without a row or a column and a null instance are
// refused; a frame of one pixel is not.
void expectRefusals(const testhost::Plugin& plugin);

}  // namespace testsupport
