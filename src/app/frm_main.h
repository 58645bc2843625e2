#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/html_help.h"
#include "kit/page.h"
#include "kit/window_names.h"
#include "platform/service_control.h"

namespace bt {

// The maker's pages the program links to.
inline constexpr const char* kMakerWebPage = "https://www.holmcraft-software.example/brisktune";
inline constexpr const char* kMakerWebSite = "https://www.holmcraft-software.example/";

// One widget of the main window: the picture clicked, its caption (as the program writes
// it, "&&" for one ampersand) and what it opens.
struct MainWidget {
  enum class Opens { Page, PageOverMain, About, CreatePassword, ChangePassword, RemovePassword };
  int category;         // 0 Tweaks, 1 Maintenance, 2 Security, 3 Passwords
  const char* caption;
  const char* image;    // Image4 .. Image7
  int index;
  Opens opens;
  const char* window;   // the window opened ("" for the password commands)
  const char* windowCaption;
};

// Every widget, in each category's visual order (rows top to bottom, left to right).
const std::vector<MainWidget>& MainWidgets();

// The main window: categories of widgets that open the pages, the resource monitor, the
// sound switch, help, the password and restore-point commands.
//
// Controls, by name (positions in twips, relative to the container):
//   Label21                 header "Brisktune Pro 2.7"
//   Frame1                  "Select a Category:" with Image3(0..3) and their captions Label3(0..3)
//   Frame54                 the widget frame; panels Picture6/7/2/1 holding Picture5/8/9/10
//   Image4(i)..Image7(i)    the widget pictures (caption = widget caption), Label4(i)..Label7(i)
//                           their caption labels
//   VScroll1                scrolls the inner panel of the current category
//   Frame2                  "System Resource Monitor": ProgressBar1(0..7) with labels Label2(0..7)
//                           (bar text in the bar's caption), Timer1
//   Check1, Image2 (help), Picture (the maker's page)
//   mnuFile, mnuHelpMenu    top-level menus; items mnuCreatePassword, mnuChangePassword,
//                           mnuRemovePassword, mnuCreateRestorePoint, mnuExit, mnuHelp, mnuAbout
class FrmMain : public Page {
 public:
  static constexpr const char* kName = windows::kMain;

  explicit FrmMain(AppContext& app);
  ~FrmMain() override;

  void Form_Load() override;
  void Form_Unload() override;

  // Called for every mouse-wheel message while the window is active; only the rotation
  // counts (positive: the wheel turned away from the user).
  void MouseWheel(int mouseKeys, int rotation, int xPos, int yPos);
  void OnMouseWheel(int keys, int rotation, int x, int y) override { MouseWheel(keys, rotation, x, y); }

  // The stored password's character shift (ANSI codes +10 / -10). On a character the
  // shift cannot carry (or one outside the ANSI code page) the error message is shown
  // and the result is empty, with *failed set. Neither call loads the main window.
  static std::string Encrypt(AppContext& app, std::string_view text, bool* failed = nullptr);
  static std::string Decrypt(AppContext& app, std::string_view text, bool* failed = nullptr);

  // The menu commands and handlers, as the controls' events run them.
  void CreatePassword();
  void ChangePassword();
  void RemovePassword();
  void CreateRestorePoint();
  void ShowHelp();
  void ShowAbout();
  void Exit();
  void Image3_Click(int index);
  void Widget_Click(const MainWidget& widget);
  void VScroll1_Change();
  void Timer1_Timer();
  void Check1_Click();
  void Picture_Click();

  int ScrollbarSelect() const { return scrollbarSelect_; }
  int RememberedScroll(int panel) const { return scroll_[panel]; }

  // The panels per category: the visible panel and the inner panel that carries the widgets.
  static constexpr const char* kPanels[4] = {"Picture6", "Picture7", "Picture2", "Picture1"};
  static constexpr const char* kInnerPanels[4] = {"Picture5", "Picture8", "Picture9", "Picture10"};
  static constexpr const char* kWidgetFrameCaptions[4] = {"Tweak Widgets", "Maintenance Widgets",
                                                          "Security Widgets", "Password Widgets"};

 private:
  void Build();
  void PlayClick(const char* file);
  void SetCheck1(bool ticked);
  void RestorePointQuestion();

  std::unique_ptr<HtmlHelp> help_;  // created on first use, kept for the run
  int scrollbarSelect_ = 0;
  int scroll_[3] = {0, 0, 0};
  // Kept when built: the handlers name no control by text.
  Control* header_ = nullptr;
  Control* widgetFrame_ = nullptr;
  Control* panels_[4] = {};
  Control* innerPanels_[4] = {};
  Control* scrollBar_ = nullptr;
  Control* bars_[8] = {};  // by the bar's index
  Control* timer_ = nullptr;
  Control* sounds_ = nullptr;
};

}  // namespace bt
