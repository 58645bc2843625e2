// The session's windows: typed registration and loading, and closing only what is loaded.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/form.h"
#include "ui/forms.h"
#include "ui/headless/headless_ui.h"
#include "ui/ui.h"

namespace bt {
namespace {

// Its `kName` is the name that typed registration and loading key on.
class Alpha : public Form {
 public:
  static constexpr const char* kName = "frmAlpha";
  explicit Alpha(Ui& ui) : Form(ui, kName, "Alpha") {}
};

// Another class under Alpha's name: what a mistaken registration would load.
class Impostor : public Form {
 public:
  static constexpr const char* kName = "frmAlpha";
  explicit Impostor(Ui& ui) : Form(ui, kName, "Impostor") {}
};

struct FormsTest : ::testing::Test {
  HeadlessUi ui;
  Forms forms{ui};

  // Returns the message of a logic_error the call throws, or "(no error)" when it returns
  // normally. Other exception types pass through to the test.
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::logic_error& e) {
      return e.what();
    }
    return "(no error)";
  }
};

TEST_F(FormsTest, ATypedLoadGivesTheClassItAsksFor) {
  // The factory is stored, and each Load with nothing loaded builds the window from it.
  forms.Register<Alpha>([this] { return std::make_unique<Alpha>(ui); });
  Alpha& a = forms.Load<Alpha>();
  EXPECT_EQ(&a, forms.Loaded("frmAlpha"));
  EXPECT_EQ(forms.Loaded<Alpha>(), &a);
  EXPECT_EQ(&forms.Show<Alpha>(), &a);
  EXPECT_TRUE(a.visible);
  // Close succeeds once on the loaded window. After that no window of the class is found.
  EXPECT_TRUE(forms.Close(a));
  EXPECT_EQ(forms.Loaded<Alpha>(), nullptr);
}

TEST_F(FormsTest, AWindowOfAnotherClassUnderTheNameIsAnError) {
  forms.Register<Impostor>([this] { return std::make_unique<Impostor>(ui); });
  // The load throws, yet the Impostor it built stays loaded under the name. A typed lookup for
  // Alpha then throws as well.
  EXPECT_EQ(ErrorOf([&] { forms.Load<Alpha>(); }), "the window frmAlpha is not of the class asked for");
  ASSERT_TRUE(forms.IsLoaded("frmAlpha"));  // loaded by its name, as what it is
  EXPECT_EQ(ErrorOf([&] { (void)forms.Loaded<Alpha>(); }), "the window frmAlpha is not of the class asked for");
  // A later registration replaces it (a test's stand-in does this on purpose).
  forms.UnloadAll();
  forms.Register<Alpha>([this] { return std::make_unique<Alpha>(ui); });
  EXPECT_EQ(forms.Load<Alpha>().caption, "Alpha");
}

TEST_F(FormsTest, AWindowMustCarryTheNameItIsRegisteredUnder) {
  // The factory builds a window whose own name differs from the one registered. The load throws
  // and leaves nothing loaded.
  forms.RegisterAs("frmBeta", [this] { return std::make_unique<Alpha>(ui); });
  EXPECT_EQ(ErrorOf([&] { forms.Load("frmBeta"); }), "the window registered as frmBeta calls itself frmAlpha");
  EXPECT_FALSE(forms.AnyLoaded());
  EXPECT_EQ(ErrorOf([&] { forms.Show("frmGamma"); }), "no window named frmGamma");
}

TEST_F(FormsTest, ClosingAWindowThatIsNotLoadedIsAnError) {
  forms.Register<Alpha>([this] { return std::make_unique<Alpha>(ui); });
  Alpha& first = forms.Load<Alpha>();
  EXPECT_TRUE(forms.Close(first));
  // A second Close on a window that is already closed throws instead of returning false.
  EXPECT_EQ(ErrorOf([&] { forms.Close(first); }), "cannot close frmAlpha: that window is not loaded");
  // Nor is a window of the same name that is not the loaded one.
  Alpha& second = forms.Load<Alpha>();
  // It has the same name as the loaded window but is a different object. Close rejects it and
  // leaves the loaded one in place.
  Alpha stray(ui);
  EXPECT_EQ(ErrorOf([&] { forms.Close(stray); }), "cannot close frmAlpha: that window is not loaded");
  EXPECT_EQ(forms.Loaded<Alpha>(), &second);
}

TEST(HandlerFailure, NamesWhatDidNotFinishAndWhere) {
  HeadlessUi ui;
  Form page(ui, "frmIE", "Internet Explorer Tweaks");
  Control& save = page.Add(ControlKind::Button, "Command6");
  // The "&" accelerator mark is dropped from the caption in the failure message.
  save.caption = "&Save Settings";
  // A timer with no caption is named by its control name instead.
  Control& unnamed = page.Add(ControlKind::Timer, "Timer1");
  const struct {
    const Form* form;
    const Control* control;
    const char* text;
    const char* title;
  } cases[] = {
      {&page, &save, "In the window \"Internet Explorer Tweaks\", \"Save Settings\" did not finish: boom",
       "Internet Explorer Tweaks"},
      {&page, &unnamed, "In the window \"Internet Explorer Tweaks\", \"Timer1\" did not finish: boom",
       "Internet Explorer Tweaks"},
      {&page, nullptr, "The window did not finish: boom", "Internet Explorer Tweaks"},
      {nullptr, nullptr, "The program did not finish: boom", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each level of context that is missing moves the message one step out: control, then window,
    // then program. With no form, the title is empty.
    MessageRequest r = HandlerFailure(c.form, c.control, "boom");
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.icon, MsgIcon::Critical);
    EXPECT_EQ(r.buttons, MsgButtons::Ok);
  }
}

}  // namespace
}  // namespace bt
