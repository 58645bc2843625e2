// Inputs the fuzzers found, kept so the faults stay fixed. Each shows its fault under
// the sanitizer build (scripts/sanitize.sh) or as a plain failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry_access.h"
#include "platform/sim/sim_machine.h"

namespace bt {
namespace {

// Stored data that is empty, or converts to nothing, used to copy from a null
// pointer into the 255-byte text buffer.
TEST(FuzzRegressions, EmptyDataReadsAsEmptyText) {
  const RegValue cases[] = {
      {kRegBinary, {}},
      {kRegSz, {}},
      {kRegNone, {}},
      {kRegSz, {0x41}},  // half a UTF-16 unit: nothing to convert
  };
  for (const auto& v : cases) {
    SCOPED_TRACE("type " + std::to_string(v.type) + ", " + std::to_string(v.data.size()) + " bytes");
    RegStringRead r = ReadStringFromData(kOk, &v);
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(r.Whole());
    EXPECT_EQ(ReadDwordFromData(kOk, &v), 0u);
  }
}

// A number too big for a double made the JSON parser throw an exception the image
// loader did not catch, ending the process instead of refusing the image.
TEST(FuzzRegressions, MachineJsonWithHugeNumberIsRefused) {
  const char* cases[] = {
      "[null, true, 1.5e400, \"\\ud800\"]",
      "{\"architecture\": 0, \"version\": {\"major\": 6, \"minor\": 0}, \"memory\": {\"totalMB\": 1e999}}",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    sim::SimMachine m(false);
    std::optional<sim::ImageError> err;
    ASSERT_NO_THROW(err = sim::ApplyMachineJson(m, text));
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->file, "machine.json");
    EXPECT_FALSE(err->reason.empty());
  }
}

}  // namespace
}  // namespace bt
