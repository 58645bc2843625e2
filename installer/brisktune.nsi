; Brisktune Pro installer, built by makensis on Linux from the i686 build (the CMake target
; "dist"). Defines from the build: BUILD_DIR (the build tree), SOURCE_DIR (the repository),
; VERSION (major.minor), OUT_FILE.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "x64.nsh"
!include "StrFunc.nsh"
${UnStrStr}

!define PRODUCT "Brisktune Pro"
!define COMPANY "Holmcraft Software"
!define SETTINGS_KEY "Software\${COMPANY}\Brisktune"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SHELL_ICONS_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Icons"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES\${COMPANY}\Brisktune"
Icon "${BUILD_DIR}/artwork/brisktune.ico"
UninstallIcon "${BUILD_DIR}/artwork/brisktune.ico"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}.0.0"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COMPANY}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The program opens its settings keys in the 64-bit view on 64-bit Windows.
!macro SettingsView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

Section "Brisktune Pro"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BUILD_DIR}/brisktune.exe"
  File "${BUILD_DIR}/brisktune-cli.exe"
  File "${BUILD_DIR}/brisktune.chm"
  File "${BUILD_DIR}/click1.wav"
  File "${BUILD_DIR}/click2.wav"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Miscellaneous page's shortcut-arrow settings expect these beside Windows.
  SetOutPath "$WINDIR"
  File "${SOURCE_DIR}/resources/windows/64-bit_Remove_Shortcut_Arrow.reg"
  File "${SOURCE_DIR}/resources/windows/Restore_Shortcut_Arrow.reg"
  File "${BUILD_DIR}/noarrow.ico"
  SetOutPath "$INSTDIR"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\brisktune.exe"

  ; The program only opens its settings keys, so they must exist, empty, before the first
  ; run. NSIS has no plain key creation: a value written and deleted again leaves the key
  ; (and whatever values an earlier installation left in it) in place.
  !insertmacro SettingsView
  WriteRegDWORD HKLM "${SETTINGS_KEY}" "BrisktuneSetup" 0
  DeleteRegValue HKLM "${SETTINGS_KEY}" "BrisktuneSetup"
  WriteRegDWORD HKCU "${SETTINGS_KEY}" "BrisktuneSetup" 0
  DeleteRegValue HKCU "${SETTINGS_KEY}" "BrisktuneSetup"
  SetRegView default

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brisktune.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\brisktune.exe"
  Delete "$INSTDIR\brisktune-cli.exe"
  Delete "$INSTDIR\brisktune.chm"
  Delete "$INSTDIR\click1.wav"
  Delete "$INSTDIR\click2.wav"
  Delete "$INSTDIR\uninstall.exe"
  ; The user's change journal under $LOCALAPPDATA\Brisktune stays: undo must outlive a reinstall.
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."   ; the company folder, when nothing else is in it
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  Delete "$WINDIR\64-bit_Remove_Shortcut_Arrow.reg"
  Delete "$WINDIR\Restore_Shortcut_Arrow.reg"
  ; While the shortcut arrows are removed, Explorer draws noarrow.ico over every shortcut:
  ; without the file it would draw a black square instead, so the icon stays.
  !insertmacro SettingsView
  ReadRegStr $0 HKLM "${SHELL_ICONS_KEY}" "29"
  SetRegView default
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${SHELL_ICONS_KEY}" "29"
  ${EndIf}
  ${UnStrStr} $1 $0 "noarrow.ico"
  ${If} $1 == ""
    Delete "$WINDIR\noarrow.ico"
  ${Else}
    DetailPrint "noarrow.ico kept: the shortcut arrows are still removed."
  ${EndIf}

  ; The change journal lives in the user's own folders and stays: a reinstalled program
  ; can still undo earlier changes.
  !insertmacro SettingsView
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\${COMPANY}"
  SetRegView default
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
