#include "app/frm_about.h"

#include "app/app.h"
#include "app/frm_main.h"
#include "ui/scale.h"

namespace bt {

FrmAbout::FrmAbout(AppContext& app) : Form(app, "frmAbout", "About") {
  width = 6330;
  height = 4620;
  Control& pic = Add(ControlKind::Picture, "Picture");
  pic.picture = "holmcraft_logo";
  pic.toolTip = kMakerWebPage;
  pic.left = 240, pic.top = 240, pic.width = 1215, pic.height = 1215;
  pic.events["Click"] = [this] { App().machine.shell.Open(kMakerWebPage, "", "", WindowStyle::Normal); };

  Control& title = Add(ControlKind::Label, "lblTitle");
  title.left = 1680, title.top = 240, title.width = 4335, title.height = 480;
  title.fontSize = 18;
  Control& version = Add(ControlKind::Label, "lblVersion");
  version.left = 1680, version.top = 780, version.width = 4335, version.height = 225;
  Control& description = Add(ControlKind::Label, "lblDescription");
  description.caption = "A tweaking program for Windows Vista";
  description.left = 1680, description.top = 1125, description.width = 4335, description.height = 330;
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
    n.left = 240, n.top = 1620 + i * 540, n.width = 5775, n.height = 495;
  }
  Control& supplier = Add(ControlKind::HyperLink, "HyperLink1");
  supplier.caption = "Windows common controls";
  supplier.target = kControlsSupplierSite;
  supplier.left = 240, supplier.top = 3300, supplier.width = 3015, supplier.height = 255;
  supplier.events["Click"] = [this] { App().machine.shell.Open(kControlsSupplierSite, "", "", WindowStyle::Normal); };
  Control& site = Add(ControlKind::HyperLink, "HyperLink2");
  site.caption = "Brisktune WebSite";
  site.target = kMakerWebSite;
  site.left = 240, site.top = 3660, site.width = 3015, site.height = 255;
  site.events["Click"] = [this] { App().machine.shell.Open(kMakerWebSite, "", "", WindowStyle::Normal); };

  Control& ok = Add(ControlKind::Button, "cmdOK");
  ok.caption = "OK";
  ok.left = 4680, ok.top = 3540, ok.width = 1335, ok.height = 375;
  ok.events["Click"] = [this] { cmdOK_Click(); };
}

void FrmAbout::Form_Load() {
  caption = std::string("About ") + kAppTitle;
  Get("lblVersion").caption = "Version " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
  Get("lblTitle").caption = kAppTitle;
  FitToScreen(*this);
  double linkFont = Get("lblDescription").fontSize;
  Get("HyperLink1").fontSize = linkFont;
  Get("HyperLink2").fontSize = linkFont;
}

void FrmAbout::Form_Unload() { ShowMainWindowAgain(App()); }

void FrmAbout::cmdOK_Click() { App().forms.Close(*this); }

}  // namespace bt
