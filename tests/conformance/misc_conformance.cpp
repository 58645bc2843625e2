// System facts, the firewall's authorised applications, sound and help.
#include <chrono>

#include "backend.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

TEST(SystemFacts, MachineDescribesItself) {
  Backend b;
  SystemFacts& facts = b.machine().facts;
  auto v = facts.Version();
  ASSERT_TRUE(v);
  EXPECT_GE(v->major, 5u);
  EXPECT_EQ(facts.NativeArchitecture(), std::optional<std::uint16_t>(b.host64() ? 9 : 0));

  auto m = facts.Memory();
  ASSERT_TRUE(m);
  EXPECT_GT(m->totalPhys, 0u);
  EXPECT_LE(m->availPhys, m->totalPhys);
  EXPECT_LE(m->memoryLoad, 100u);

  EXPECT_GE(facts.ScreenWidth(), 640);
  EXPECT_GE(facts.ScreenHeight(), 480);
  const int dpi = facts.LogPixelsX();  // 96 here; 120, 144, 192 on scaled screens
  EXPECT_GE(dpi, 96);
  EXPECT_EQ(dpi % 24, 0) << dpi;
  // Pauses wait on this clock: it must move on, forwards and in small steps.
  const std::uint32_t t0 = facts.TickCount();
  std::uint32_t t1 = t0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (t1 == t0 && std::chrono::steady_clock::now() < giveUp) t1 = facts.TickCount();
  const auto step = static_cast<std::int32_t>(t1 - t0);  // as a wrap-around clock is read
  EXPECT_GT(step, 0) << "the clock stood still or went back";
  EXPECT_LE(step, 1000);
  LocalTime now = facts.Now();
  EXPECT_GE(now.year, 2000);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
}

TEST(SystemFacts, SystemColours) {
  Backend b;
  SystemFacts& facts = b.machine().facts;
  auto face = facts.SystemColor(15);  // COLOR_BTNFACE
  ASSERT_TRUE(face);
  EXPECT_NE(*face, (Rgb{0, 0, 0})) << "a button face is not black";
  EXPECT_FALSE(facts.SystemColor(4000)) << "no such colour index";
}

TEST(Firewall, AddedApplicationIsListedUntilRemoved) {
  Backend b;
  Firewall& fw = b.machine().firewall;
  {
    // Under Wine the manager, policy, profile and list objects are all there; the list
    // cannot be read, and says so (E_NOTIMPL) rather than passing for an empty one.
    std::vector<FirewallApp> untouched{FirewallApp{"untouched", "", true}};
    const HResult listed = fw.List(&untouched);
    if (RunningOnWine()) {
      EXPECT_EQ(untouched.size(), 1u);
    }
    WINE_TODO(listed, static_cast<HResult>(0x80004001),
              "firewall objects exist, but enumeration is missing (E_NOTIMPL) and Add/Remove do nothing");
  }
  const std::string path = b.scratchFolder + "\\fw-app.exe";
  ASSERT_EQ(b.machine().files.WriteFile(path, "MZ"), kOk);
  // As the firewall page adds a program: any IP version, every address, all networks.
  const FirewallApp entry{"Brisktune conformance", path, true, 2, std::string("*"), 0};
  ASSERT_EQ(fw.Add(entry), kS_OK);
  std::vector<FirewallApp> apps;
  ASSERT_EQ(fw.List(&apps), kS_OK);
  auto find = [&]() -> const FirewallApp* {
    for (const auto& a : apps)
      if (IEquals(a.path, path)) return &a;
    return nullptr;
  };
  auto has = [&] { return find() != nullptr; };
  ASSERT_TRUE(has());
  EXPECT_EQ(find()->name, "Brisktune conformance");
  EXPECT_TRUE(find()->enabled);
  EXPECT_EQ(find()->ipVersion, 2);
  EXPECT_EQ(find()->remoteAddresses, "*");
  EXPECT_EQ(find()->scope, 0);
  ASSERT_EQ(fw.Remove(path), kS_OK);
  ASSERT_EQ(fw.List(&apps), kS_OK);
  EXPECT_FALSE(has());
}

TEST(SoundAndHelp, MissingFilesPlayAndShowNothing) {
  Backend b;
  EXPECT_FALSE(b.machine().sound.PlayAsync(b.scratchFolder + "\\absent.wav"));
  EXPECT_FALSE(b.machine().help.Show(0, b.scratchFolder + "\\absent.chm", 0 /* HH_DISPLAY_TOPIC */, 0));
}

}  // namespace
}  // namespace bt::conformance
