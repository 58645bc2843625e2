#include "app/frm_about.h"

#include "app/frm_main.h"
#include "kit/app.h"

namespace bt {

FrmAbout::FrmAbout(AppContext& app) : Page(app, kName, "About") {
  width = 6330;
  height = 4620;
  Control& pic = Add(ControlKind::Picture, "Picture");
  pic.picture = "holmcraft_logo";
  pic.toolTip = kMakerWebPage;
  pic.Place(240, 240, 1215, 1215);
  pic.events["Click"] = [this] { App().machine.shell.Open(kMakerWebPage, "", "", WindowStyle::Normal); };

  Control& title = Add(ControlKind::Label, "lblTitle");
  title.Place(1680, 240, 4335, 480);
  title.fontSize = 18;
  Control& version = Add(ControlKind::Label, "lblVersion");
  version.Place(1680, 780, 4335, 225);
  Control& description = Add(ControlKind::Label, "lblDescription");
  description.caption = "A tweaking program for Windows Vista";
  description.Place(1680, 1125, 4335, 330);
  description.fontSize = 9.75;

  const char* notices[3] = {
      "Copyright (C) Holmcraft Software. All rights reserved.",
      "This program changes system settings. Make a restore point before changing anything you are not sure of.",
      "The list, progress-bar and link controls are the Windows common controls.",
  };
  for (int i = 0; i < 3; ++i) {
    Control& n = Add(ControlKind::Label, "lblDisclaimer", i);
    n.caption = notices[i];
    n.multiLine = true;
    n.Place(240, 1620 + i * 540, 5775, 495);
  }
  Control& supplier = Add(ControlKind::HyperLink, "HyperLink1");
  supplier.caption = "Windows common controls";
  supplier.target = kControlsSupplierSite;
  supplier.Place(240, 3300, 3015, 255);
  supplier.events["Click"] = [this] { App().machine.shell.Open(kControlsSupplierSite, "", "", WindowStyle::Normal); };
  Control& site = Add(ControlKind::HyperLink, "HyperLink2");
  site.caption = "Brisktune WebSite";
  site.target = kMakerWebSite;
  site.Place(240, 3660, 3015, 255);
  site.events["Click"] = [this] { App().machine.shell.Open(kMakerWebSite, "", "", WindowStyle::Normal); };

  Control& ok = Add(ControlKind::Button, "cmdOK");
  ok.caption = "OK";
  ok.Place(4680, 3540, 1335, 375);
  ok.events["Click"] = [this] { cmdOK_Click(); };
}

void FrmAbout::Form_Load() {
  caption = std::string("About ") + kAppTitle;
  Get("lblVersion").caption = "Version " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
  Get("lblTitle").caption = kAppTitle;
  FitToScreen();
  double linkFont = Get("lblDescription").fontSize;
  Get("HyperLink1").fontSize = linkFont;
  Get("HyperLink2").fontSize = linkFont;
}


void FrmAbout::cmdOK_Click() { App().forms.Close(*this); }

}  // namespace bt
