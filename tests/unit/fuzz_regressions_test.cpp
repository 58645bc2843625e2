// Inputs the fuzzers found, kept so the faults stay fixed. Each shows its fault under
// the sanitizer build (scripts/sanitize.sh) or as a plain failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry_access.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "kit/typed_number.h"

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

// Latin Extended-A folded every even code to the next one, so different letters
// matched as one name (and the sim could find or delete the wrong key or file) while
// the code page's own pairs Z/z with caron and Y/y with diaeresis did not match.
TEST(FuzzRegressions, NamesCompareByRealCasePairs) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"\xC5\xBD", "\xC5\xBE", true},   // Z and z with caron (ANSI 0x8E, 0x9E)
      {"\xC5\xB8", "\xC3\xBF", true},   // Y and y with diaeresis (ANSI 0x9F, 0xFF)
      {"\xC5\xA0", "\xC5\xA1", true},   // S and s with caron
      {"\xC4\xB9", "\xC4\xBA", true},   // L and l with acute
      {"\xC5\x81", "\xC5\x82", true},   // L and l with stroke
      {"\xC5\xB8", "\xC5\xB9", false},  // Y with diaeresis is not Z with acute
      {"\xC4\xBA", "\xC4\xBB", false},  // l with acute is not L with cedilla
      {"\xC5\xBE", "\xC5\xBF", false},  // z with caron is not the long s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(IEquals(c.a, c.b), c.same);
    EXPECT_EQ(IEquals(c.b, c.a), c.same);
  }
}

// A number typed into a page's DWORD box was rounded through a cast to long long and
// then to DWORD: "1e30" is undefined there, "-5" became 4294967291 and 99999999999 became
// 1215752191. Only a rounded value a DWORD holds is written.
TEST(FuzzRegressions, TypedNumbersOutsideADwordGiveNoDword) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"1e30", std::nullopt},       {"-5", std::nullopt},        {"99999999999", std::nullopt},
      {"4294967295.5", std::nullopt}, {"-0.5", 0u},              {"4294967295.4", 4294967295u},
      {" 2.5 ", 2u},                {"3.5", 4u},                 {"abc", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(tweaks::TypedDword(text), want) << text;
}

}  // namespace
}  // namespace bt
