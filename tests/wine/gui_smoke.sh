#!/usr/bin/env bash
# GUI smoke test: the 32-bit brisktune.exe under Xvfb and Wine, driven through its real
# windows by gui_probe.exe. Screenshots go to BUILD_DIR/gui-shots, the program's output
# of each start to BUILD_DIR/gui-shots/app-N.log.
#   tests/wine/gui_smoke.sh [BUILD_DIR]     (default build/gui; display :117 or $GUI_DISPLAY)
# One page (System) is worked from the keyboard alone: Tab order, space on a box and on Save.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/gui}
display=${GUI_DISPLAY:-:117}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBT_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j1 --target brisktune gui_probe >/dev/null
build=$(cd "$build" && pwd)
shots="$build/gui-shots"
rm -rf "$shots"
mkdir -p "$shots"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
app_pid=""
# shellcheck source=gui_env.sh
. "$root/tests/wine/gui_env.sh"
gui_env_init "$build"
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
gui_env_prefix "$root/machines/vista-x64/registry.reg"
wineserver -p

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
probe() { (cd "$build" && wine ./gui_probe.exe "$@" </dev/null 2>/dev/null | tr -d '\r'); }
shot() { import -window root "$shots/$1.png"; }
# No visible window TITLE (none: for SECONDS; gone: within SECONDS), told by a probe that
# sees the window KNOWN, which is there: a probe that sees nothing proves nothing.
#   absent none|gone TITLE SECONDS KNOWN     exit 0: absent, 1: there, 2: the probe is blind
absent() {
  local out code=0
  out=$(probe "$1" "$2" "$3" "$4") || code=$?
  if [ "$code" -eq 2 ]; then
    echo "FAIL: the window probe cannot see \"$4\", which is there: its \"no window\" proves nothing ($out)"
    failures=$((failures + 1))
  fi
  return "$code"
}
# A child window in the main window's list: CLASS|TEXT|VISIBLE
has_child() { grep -qxF -- "$1" <(cut -d'|' -f1-3 <<<"$listing"); }
main_title="Brisktune Pro 2.7"

# Each start keeps its output (Wine's and the program's) in a log of its own.
starts=0
app_log=""
start_app() {  # [COMMAND...] (default: the build's brisktune.exe)
  starts=$((starts + 1))
  app_log="$shots/app-$starts.log"
  if [ $# -eq 0 ]; then set -- wine ./brisktune.exe; fi
  (cd "$build" && exec "$@" >"$app_log" 2>&1) &
  app_pid=$!
}
# What a crash leaves in the output: Wine's unhandled exception or page fault (and its
# backtrace), the C++ runtime's terminate and abort messages, a failed assertion. (Not
# any "Unhandled": the help start's trace has HTML Help's "Unhandled tag!" warnings.)
crash_text='wine: Unhandled|Unhandled exception|page fault|Backtrace:|terminate called|abnormal program termination|requested the Runtime to terminate|Assertion .* failed|abort\(\)'
# The program ends by itself within 10 s, with exit code 0 and no crash in its output.
wait_exit() {
  local i code=0
  for i in $(seq 1 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" || code=$?
      app_pid=""
      if [ "$code" -ne 0 ]; then
        echo "  exit code $code (output: $app_log)"
        return 1
      fi
      if grep -qE "$crash_text" "$app_log"; then
        echo "  crash text in the output ($app_log):"
        grep -E "$crash_text" "$app_log" | head -5 | sed 's/^/    /'
        return 1
      fi
      return 0
    fi
    sleep 0.1
  done
  echo "  still running after 10 s"
  return 1
}

# --- First start: the restore-point question, coloured, answered No ----------------------
wine reg delete 'HKCU\Software\Holmcraft Software\Brisktune' /v RestorSet /f >/dev/null 2>&1 || true
# The box the keyboard test turns on starts off.
lsa_key='HKLM\System\CurrentControlSet\Control\Lsa'
wine reg delete "$lsa_key" /v DisableDomainCreds /f >/dev/null 2>&1 || true
# The value the processor check writes starts absent.
session_key='HKLM\System\CurrentControlSet\Control\Session Manager'
wine reg delete "$session_key" /v ProcessorControl /f >/dev/null 2>&1 || true
# A shared library that is gone, in the 64-bit view the program works in on this prefix.
shared_key='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDlls'
gone_dll='C:\bt-gone\missing.dll'
wine reg add "$shared_key" /v "$gone_dll" /t REG_DWORD /d 1 /f /reg:64 >/dev/null 2>&1 || true
start_app
if probe wait "Brisktune Pro" 20 >/dev/null; then
  dialog=$(probe dialog "Brisktune Pro")
  grep -qF "It is recommended that you set a restore point before using Brisktune.  Would you like to set a restore point?" <<<"$dialog" \
    && pass "restore-point question" || fail "question text: $dialog"
  # Coloured with DialogBackColor (the window colour, white here), not the grey dialog face.
  grep -qx "face=ffffff" <<<"$dialog" && pass "message dialog coloured" || fail "dialog face: $(grep face= <<<"$dialog")"
  shot 01-question
  probe answer "Brisktune Pro" No >/dev/null || fail "cannot answer No"
else
  fail "no restore-point question"
fi

if probe wait "$main_title" 20 >/dev/null; then
  sleep 1.5  # a tick of the resource monitor
  listing=$(probe list "$main_title")
  for want in "Static|$main_title|1" "BrisktunePanel|Select a Category:|1" "BrisktunePanel|Tweak Widgets|1" \
              "BrisktunePanel|System Resource Monitor|1" "Button|Disable Clicking Sound|1" "ScrollBar||1"; do
    has_child "$want" && pass "main window has $want" || fail "main window lacks $want"
  done
  for label in "Total System RAM:" "Used RAM:" "Available RAM:" "Free RAM:" "System PageFile Size:" \
               "Used Pagefile:" "Available PageFile:" "Free Pagefile:"; do
    has_child "Static|$label|1" || fail "monitor label $label"
  done
  bars=$(grep -c '^msctls_progress32|' <<<"$listing" || true)
  mb=$(grep -cE '^msctls_progress32\|[0-9]+ MB\|1' <<<"$listing" || true)
  free=$(grep -cE '^msctls_progress32\|[0-9]+% Free\|1' <<<"$listing" || true)
  [ "$bars" = 8 ] && [ "$mb" = 6 ] && [ "$free" = 2 ] && pass "resource monitor bars" \
    || fail "resource monitor: $bars bars, $mb in MB, $free in % ($(grep '^msctls' <<<"$listing" | cut -d'|' -f2 | tr '\n' ','))"
  shot 02-tweaks

  # --- The four categories --------------------------------------------------------------
  declare -A frame=([Maintenance]="Maintenance Widgets" [Security]="Security Widgets"
                    [Passwords]="Password Widgets" [Tweaks]="Tweak Widgets")
  declare -A widget=([Maintenance]="Restore Points" [Security]="Desktop && Explorer"
                     [Passwords]="About Brisktune Pro" [Tweaks]="Internet Explorer")
  n=3
  for cat in Maintenance Security Passwords Tweaks; do
    probe click "$main_title" BrisktunePanel "$cat" >/dev/null || fail "cannot click $cat"
    sleep 0.5
    listing=$(probe list "$main_title")
    has_child "BrisktunePanel|${frame[$cat]}|1" && has_child "BrisktunePanel|${widget[$cat]}|1" \
      && pass "category $cat" || fail "category $cat: frame or widget ${widget[$cat]} not shown"
    if [ "$cat" = Passwords ]; then
      has_child "ScrollBar||0" && pass "no scroll bar for Passwords" || fail "scroll bar shown for Passwords"
    fi
    shot "0$n-$(tr '[:upper:]' '[:lower:]' <<<"$cat")"
    n=$((n + 1))
  done

  # --- The wheel scrolls the widget panel -----------------------------------------------
  top_of() { grep -F "BrisktunePanel|$1|1|" <<<"$listing" | head -1 | cut -d'|' -f4 | cut -d, -f2; }
  before=$(top_of "Auto Tuner")
  probe wheel "$main_title" -120 >/dev/null
  sleep 0.5
  listing=$(probe list "$main_title")
  after=$(top_of "Auto Tuner")
  [ -n "$before" ] && [ -n "$after" ] && [ "$after" -lt "$before" ] && pass "wheel scrolls ($before -> $after)" \
    || fail "wheel did not scroll ($before -> $after)"
  probe wheel "$main_title" 120 >/dev/null

  # --- The tweak pages: each opens from its widget, shows its boxes, and closing it --------
  # brings the main window back. CATEGORY|WIDGET|TITLE|A BOX|SHOT
  n=7
  while IFS='|' read -r cat widget title box name; do
    probe click "$main_title" BrisktunePanel "$cat" >/dev/null || fail "cannot click $cat"
    sleep 0.3
    probe click "$main_title" BrisktunePanel "$widget" >/dev/null || fail "cannot click $widget"
    if [ "$name" = firewall ]; then
      # Wine runs no firewall service: the page says so while it loads.
      if probe wait "Brisktune Pro" 5 >/dev/null; then
        message=$(probe dialog "Brisktune Pro")
        grep -qF "Windows Firewall / Internet Connection Sharing (ICS) Service is not running.  Firewall controls have been disabled." \
          <<<"$message" && pass "firewall page names the stopped service" || fail "firewall message: $message"
        probe answer "Brisktune Pro" OK >/dev/null
      else
        fail "no message from the firewall page about the stopped service"
      fi
    fi
    if probe wait "$title" 10 >/dev/null; then
      pass "$title opened"
      absent gone "$main_title" 5 "$title" >/dev/null && pass "main window hidden" || fail "main window still shown over $title"
      listing=$(probe list "$title")
      has_child "Button|$box|1" && pass "$title shows \"$box\"" || fail "$title lacks the box \"$box\""
      if [ "$name" = services ]; then
        probe click "$title" Button "Query Running Services" >/dev/null || fail "cannot query the services"
        sleep 2
      fi
      if [ "$name" = disk-cleaner ]; then
        # A search of the prefix's drive C: runs to its end and fills the result boxes.
        probe click "$title" Button "Begin Search" >/dev/null || fail "cannot begin the search"
        done_search=""
        for _ in $(seq 1 120); do
          if probe list "$title" | grep -q "^Edit|.*  seconds|"; then done_search=1; break; fi
          sleep 0.5
        done
        [ -n "$done_search" ] && pass "the search ran to its end ($(probe list "$title" | grep '^Edit|' | cut -d'|' -f2 | tr '\n' ','))" \
          || fail "the search did not finish: $(probe list "$title" | grep '^Edit|' | tr '\n' ',')"
      fi
      shot "$(printf '%02d' "$n")-$name"
      n=$((n + 1))
      # Windows a page opens from its own buttons: BUTTON|TITLE|SHOT
      owned=""
      case $name in
        miscellaneous) owned="More IE Tweaks|More IE Tweaks|more-ie-tweaks" ;;
        internet-explorer)
          # The startup-mode button follows the browser version the prefix reports (8 or 9).
          if has_child "Button|IE 9 Tracking Protection|1"; then
            mode="IE 9 Tracking Protection|IE 9 Tracking Protection Options"
          else
            mode="IE8 InPrivate Filtering|IE 8 Startup Mode Options"
          fi
          owned="SmartScreen Filter|Internet Explorer |smartscreen
$mode|startup-mode" ;;
      esac
      while IFS='|' read -r button sub subshot; do
        [ -n "$button" ] || continue
        probe click "$title" Button "$button" >/dev/null || fail "cannot click $button"
        if probe wait "$sub" 10 >/dev/null; then
          pass "\"$sub\" opened from $title"
          shot "$(printf '%02d' "$n")-$subshot"
          n=$((n + 1))
          probe close "$sub" >/dev/null
          absent gone "$sub" 5 "$title" >/dev/null || fail "\"$sub\" did not close"
        else
          fail "\"$sub\" did not open from $title"
        fi
      done <<<"$owned"
      if [ "$name" = performance ]; then
        # A refused validation keeps the focus and drops the click that moved it: the
        # number box takes digits only, so Save does not run.
        probe type "$title" "10,000" >/dev/null || fail "cannot type into the L2 cache box"
        probe click "$title" Button "Save Performance Settings To The Registry" >/dev/null
        if probe wait "Brisktune Pro" 10 >/dev/null; then
          grep -qF "You can only enter numbers.  No commas, or other characters. For example:  10000  not 10,000." \
            <<<"$(probe dialog "Brisktune Pro")" && pass "L2 cache box refuses 10,000" || fail "validation text"
          probe answer "Brisktune Pro" OK >/dev/null
          absent gone "Brisktune Pro" 5 "$title" >/dev/null || fail "validation message still open"
          sleep 1
          absent none "Brisktune Pro" 1 "$title" >/dev/null && pass "the click that left the box was dropped" \
            || fail "Save ran after the refused validation"
          has_child_of() { grep -qxF -- "$2" <(probe list "$1" | cut -d'|' -f1-3); }
          has_child_of "$title" "Edit|0|1" && pass "the box holds 0" || fail "the box does not hold 0"
        else
          fail "no validation message"
        fi
      fi
      if [ "$name" = startup-manager ]; then
        # Each column heading shows its own tip when the mouse rests on it.
        tips=$(probe headertips "$title" || true)
        [ "$tips" = $'0|Name of the Registry Value\n1|Path to the executable' ] \
          && pass "column headings show their tips" || fail "column heading tips: $(tr '\n' ',' <<<"$tips")"
      fi
      if [ "$name" = shell-browser ]; then
        # A folder picked from the list: its path under the list, the folder shown in the page.
        fonts='C:\windows\Fonts'  # Wine's Windows folder
        probe choose "$title" "Fonts" >/dev/null || fail "cannot pick Fonts"
        sleep 2
        listing=$(probe list "$title")
        has_child "Static|$fonts|1" && pass "Shell Browser names $fonts" || fail "Shell Browser label: $(grep '^Static' <<<"$listing" | tr '\n' ',')"
        if grep -q '^ExplorerBrowserControl|' <<<"$listing"; then
          pass "the shell's own view shows the folder"
        else
          has_child "SysListView32||1" && pass "the folder's list shows (no shell view here)" || fail "no folder view shown"
        fi
        shot "$(printf '%02d' "$n")-shell-browser-fonts"
        n=$((n + 1))
      fi
      if [ "$name" = disk-usage ]; then
        # The system drive's top-level folders, each with its size, under the root node.
        probe click "$title" Button "Process Drive" >/dev/null || fail "cannot press Process Drive"
        sleep 5
        root_node=$(probe tree "$title" || true)
        grep -qE '^Contents of drive c:' <<<"$root_node" && pass "the tree shows \"$root_node\"" \
          || fail "disk usage tree: [$root_node]"
        shot "$(printf '%02d' "$n")-disk-usage-processed"
        n=$((n + 1))
      fi
      if [ "$name" = shared-dlls ]; then
        # The library that is gone is found, and its value goes when removed.
        probe click "$title" Button "Search For Invalid DLL's" >/dev/null || fail "cannot search"
        sleep 2
        listing=$(probe list "$title")
        has_child "Static|Finished Searching!|1" && pass "search finished" || fail "search did not finish"
        has_child "Static|Total invalid Dll's Found:  1|1" && pass "one invalid entry found" \
          || fail "invalid count: $(grep -F "Total invalid" <<<"$listing")"
        shot "$(printf '%02d' "$n")-shared-dlls-found"
        n=$((n + 1))
        probe click "$title" Button "Remove Invalid Entries Above" >/dev/null || fail "cannot remove"
        if probe wait "Brisktune Pro" 10 >/dev/null; then
          probe answer "Brisktune Pro" No >/dev/null
          sleep 1
          grep -qF "Invalid Shared DLL Registry Entries have been removed." <<<"$(probe dialog "Brisktune Pro")" \
            && pass "removal reported" || fail "removal message"
          probe answer "Brisktune Pro" OK >/dev/null
          absent gone "Brisktune Pro" 5 "$title" >/dev/null || fail "removal message still open"
        else
          fail "no restore-point offer before the removal"
        fi
        wine reg query "$shared_key" /v "$gone_dll" /reg:64 >/dev/null 2>&1 \
          && fail "the value of the missing library is still there" || pass "the value of the missing library is gone"
      fi
      if [ "$name" = system ]; then
        # The page worked from the keyboard: the first box holds the focus, Tab visits the
        # boxes row by row and then the buttons, as the page reads, and comes round again;
        # the space bar turns a box on and presses Save.
        order="Disable Storage of Credentials and .NET Passwords|Secure Access to CD-ROM Drives|Disable System Restore Tools and Settings|Restrict Access to Base System Objects |Secure Access to Removable Drives |Restart the Shell Automatically |Disable Group Policy Objects|Prompt for Password on Resume|Reboot Windows After a Crash |Restrict Access to the Event Logs |Windows Script Signature Security |Disable CD Burning |Secure Access to Floppy Drives |Save Settings|Close This Window|Disable Storage of Credentials and .NET Passwords"
        visited=$(probe focus "$title" | cut -d'|' -f2)
        for _ in $(seq 1 15); do
          probe key "$title" tab >/dev/null
          visited+="|$(probe focus "$title" | cut -d'|' -f2)"
        done
        [ "$visited" = "$order" ] && pass "Tab follows the page's order" || fail "Tab order: $visited"
        box="Disable Storage of Credentials and .NET Passwords"
        [ "$(probe focus "$title")" = "Button|$box" ] && [ "$(probe checked "$title" "$box")" = 0 ] \
          && pass "the first box holds the focus, off" || fail "focus $(probe focus "$title"), box $(probe checked "$title" "$box")"
        probe key "$title" space >/dev/null
        [ "$(probe checked "$title" "$box")" = 1 ] && pass "space turns \"$box\" on" || fail "space did not turn the box on"
        probe key "$title" tab 13 >/dev/null
        [ "$(probe focus "$title")" = "Button|Save Settings" ] || fail "Tab did not reach Save: $(probe focus "$title")"
        probe key "$title" space >/dev/null
        if probe wait "Brisktune Pro" 10 >/dev/null; then
          grep -qF "System security settings have been saved to the registry." <<<"$(probe dialog "Brisktune Pro")" \
            && pass "space on Save saves" || fail "save message"
          probe answer "Brisktune Pro" OK >/dev/null
          absent gone "Brisktune Pro" 5 "$title" >/dev/null || fail "save message still open"
        else
          fail "space on Save showed no message"
        fi
        found=$(wine reg query "$lsa_key" /v DisableDomainCreds 2>/dev/null | tr -d '\r' | grep -i DisableDomainCreds || true)
        grep -qE 'DisableDomainCreds +REG_DWORD +0x1$' <<<"$found" \
          && pass "the box turned on from the keyboard reached the registry" || fail "DisableDomainCreds: $found"
        wine reg delete "$lsa_key" /v DisableDomainCreds /f >/dev/null 2>&1 || true
      fi
      if [ "$name" = toolbox ]; then
        # Cmd Prompt Here (the page's first Add and Remove) reaches HKCR and leaves again.
        menu_key='HKCR\Folder\Shell\MenuText'
        for step in "Add|Cmd Prompt Here has been added to the Explorer context menu" \
                    "Remove|Cmd Prompt Here has been removed from the Explorer context menu"; do
          button=${step%%|*} text=${step#*|}
          probe click "$title" Button "$button" >/dev/null || fail "cannot click $button"
          if probe wait "Brisktune Pro" 10 >/dev/null; then
            grep -qF "$text" <<<"$(probe dialog "Brisktune Pro")" && pass "toolbox: $text" || fail "toolbox $button message"
            [ "$button" = Add ] && shot "$(printf '%02d' "$n")-toolbox-message" && n=$((n + 1))
            probe answer "Brisktune Pro" OK >/dev/null
            absent gone "Brisktune Pro" 5 "$title" >/dev/null || fail "toolbox message still open"
          else
            fail "toolbox $button showed no message"
          fi
          found=$(wine reg query "$menu_key" /ve 2>/dev/null | tr -d '\r' | grep -F REG_SZ || true)
          if [ "$button" = Add ]; then
            grep -qE 'REG_SZ +Cmd Prompt Here$' <<<"$found" && pass "Cmd Prompt Here in the registry" || fail "MenuText: $found"
          else
            [ -z "$found" ] && pass "Cmd Prompt Here removed from the registry" || fail "MenuText left: $found"
          fi
        done
      fi
      if [ "$name" = performance2 ]; then
        # Wine has no Application Information service, so Speed Boost reads as enabled.
        has_child "BrisktunePanel|Brisktune Speed Boost - Enabled|1" && pass "Speed Boost caption from Appinfo" \
          || fail "Speed Boost caption"
        probe click "$title" Button "Enable Processor Check Routine" >/dev/null || fail "cannot click the processor check"
        if probe wait "Brisktune Pro" 10 >/dev/null; then
          grep -qF "The Processor Check Routine has been enabled.  It will run the routine on your next boot." \
            <<<"$(probe dialog "Brisktune Pro")" && pass "processor check message" || fail "processor check message"
          shot "$(printf '%02d' "$n")-processor-check"
          n=$((n + 1))
          probe answer "Brisktune Pro" OK >/dev/null
          absent gone "Brisktune Pro" 5 "$title" >/dev/null || fail "processor check message still open"
        else
          fail "the processor check showed no message"
        fi
        found=$(wine reg query "$session_key" /v ProcessorControl 2>/dev/null | tr -d '\r' | grep -i ProcessorControl || true)
        grep -qE 'ProcessorControl +REG_DWORD +0x0$' <<<"$found" \
          && pass "ProcessorControl reached the registry" || fail "ProcessorControl: $found"
        wine reg delete "$session_key" /v ProcessorControl /f >/dev/null 2>&1 || true
      fi
      probe close "$title" >/dev/null
      probe wait "$main_title" 10 >/dev/null && pass "main window back after $title" || fail "main window not back after $title"
    else
      fail "$title did not open"
    fi
  done <<'PAGES'
Tweaks|Performance|Performance Tweaks|Disable "Last Access" Attribute (NTFS Only)|performance
Tweaks|Miscellaneous|Miscellaneous Tweaks|Optimize Menu Reaction Speed|miscellaneous
Tweaks|Performance II|Performance II Tweaks|Activate Game Boost|performance2
Security|Start Menu|Start Menu & Taskbar|Hide the Taskbar Clock|start-menu
Security|Desktop && Explorer|Desktop and Explorer Tweaks|Disable Active Desktop|desktop
Security|Control Panel|Control Panel Tweaks|Disable Control Panel|control-panel
Tweaks|Internet Explorer|Internet Explorer Tweaks|Disable Closing of Browser|internet-explorer
Security|UAC|Vista User Account Control Center|Disable User Account Control|uac
Security|Login|Login and Authentication Tweaks|Enable Shutdown from Authentication Dialog Box|login
Security|System|System|Disable Storage of Credentials and .NET Passwords|system
Security|ZevevArarod|Brisktune Pro ZevevArarod|Enable Access|lockdown
Tweaks|Service Manager|Vista Service Manager|Query Running Services|services
Tweaks|Startup Manager|Startup Manager|Remove Checked Entries|startup-manager
Maintenance|Shell Browser|Shell Browser|Close This Window|shell-browser
Maintenance|Disk Cleaner|Disk Cleaner|Search SubFolders|disk-cleaner
Maintenance|Disk Usage|Disk Usage|Process Drive|disk-usage
Maintenance|Shared DLL's|Shared DLL's|Search For Invalid DLL's|shared-dlls
Security|Firewall Control|Windows Vista Firewall Control Center|Add Application to Firewall|firewall
Maintenance|Toolbox|Brisktune Pro ToolBox|Remove Hotfixes|toolbox
PAGES
  # --- System Information: a category's rows from Wine's WMI; the report opened by the ----
  # shell's "open" for .html, which here copies the file instead of starting a browser.
  sysinfo_title="Brisktune Pro System Information"
  opened="$WINEPREFIX/drive_c/report-opened.html"
  rm -f "$opened"
  # A prefix may have no .html association yet: then there is nothing to put back.
  html_class=$(wine reg query 'HKCR\.html' /ve 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { print $NF }' || true)
  wine reg add 'HKCR\.html' /ve /d BrisktuneSmokeReport /f >/dev/null 2>&1
  wine reg add 'HKCR\BrisktuneSmokeReport\shell\open\command' /ve \
    /d 'C:\windows\system32\cmd.exe /c copy /y "%1" C:\report-opened.html' /f >/dev/null 2>&1
  probe click "$main_title" BrisktunePanel "Maintenance" >/dev/null || fail "cannot click Maintenance"
  sleep 0.3
  probe click "$main_title" BrisktunePanel "System Info" >/dev/null || fail "cannot click System Info"
  if probe wait "$sysinfo_title" 10 >/dev/null; then
    pass "$sysinfo_title opened"
    [ "$(probe rows "$sysinfo_title")" = 0 ] && pass "the list starts empty" || fail "the list is not empty on opening"
    for category in "Processor Information" "Operating System Information" "Computer BaseBoard Information"; do
      probe choose "$sysinfo_title" "$category" >/dev/null || fail "cannot choose $category"
      sleep 1
      rows=$(probe rows "$sysinfo_title")
      [ "${rows:-0}" -ge 2 ] && pass "$category lists $rows rows" || fail "$category lists ${rows:-no} rows"
    done
    probe choose "$sysinfo_title" "Processor Information" >/dev/null
    sleep 1
    shot 29-system-information
    # The program's TEMP (from the image: the Vista profile's AppData\Local\Temp), taken
    # away for one click: the window must say the report could not be written, and the
    # shell must be asked to open nothing.
    temp_win=$(wine cmd /c 'echo %TEMP%' 2>/dev/null </dev/null | tr -d '\r' | tail -1)
    temp_dir=$(winepath -u "$temp_win" 2>/dev/null </dev/null || true)
    if [ -n "$temp_dir" ] && [ -d "$temp_dir" ]; then
      rm -rf "$temp_dir.away"
      mv "$temp_dir" "$temp_dir.away"
      probe click "$sysinfo_title" Button "View Report in Browser" >/dev/null || fail "cannot click View Report in Browser"
      if probe wait "Brisktune Pro" 60 >/dev/null; then
        grep -qF "Brisktune could not write the system information report ($temp_win\report.html: Path not found)." \
          <<<"$(probe dialog "Brisktune Pro")" && pass "a report that cannot be written is reported" \
          || fail "message for the unwritten report: $(probe dialog "Brisktune Pro" | tr '\n' ',')"
        shot 30-report-not-written
        probe answer "Brisktune Pro" OK >/dev/null
        absent gone "Brisktune Pro" 5 "$sysinfo_title" >/dev/null || fail "the report's failure message still open"
        sleep 1
        [ -e "$opened" ] && fail "the shell was asked to open a report that was not written" \
          || pass "nothing opened for the unwritten report"
      else
        fail "no message when the report cannot be written"
      fi
      mv "$temp_dir.away" "$temp_dir"
    else
      fail "the program's TEMP folder \"$temp_win\" is not in the prefix"
    fi
    probe click "$sysinfo_title" Button "View Report in Browser" >/dev/null || fail "cannot click View Report in Browser"
    # The report asks Wine's WMI for every category first, which takes a while there.
    for _ in $(seq 1 600); do [ -s "$opened" ] && break; sleep 0.1; done
    if [ -s "$opened" ] && head -c 10 "$opened" | grep -qF ' <HTML> ' && grep -qF 'Address Width: ' "$opened" \
       && tail -c 9 "$opened" | grep -qF '</HTML>'; then
      pass "the report was written and opened by the shell"
    else
      fail "the shell did not open a whole report ($(head -c 40 "$opened" 2>/dev/null | tr -d '\r\n'))"
    fi
    absent none "Brisktune Pro" 1 "$sysinfo_title" >/dev/null || fail "a message came with the written report"
    shot 31-report-opened
    probe close "$sysinfo_title" >/dev/null
    probe wait "$main_title" 10 >/dev/null && pass "main window back after $sysinfo_title" \
      || fail "main window not back after $sysinfo_title"
  else
    fail "$sysinfo_title did not open"
  fi
  wine reg delete 'HKCR\BrisktuneSmokeReport' /f >/dev/null 2>&1 || true
  wine reg add 'HKCR\.html' /ve /d "${html_class:-htmlfile}" /f >/dev/null 2>&1 || true
  probe click "$main_title" BrisktunePanel "Tweaks" >/dev/null || true

  # --- The One Button Auto Tuner run to its end ------------------------------------------
  # The 32-bit program on this 64-bit prefix: no defragmentation, seven one-second pauses.
  # The Safe preset sets Wine's own services to start automatically; their start types are
  # put back afterwards, so the prefix's next runs start the services they always did.
  tuner_title="One Button Auto Tuner"
  services_key='HKLM\System\CurrentControlSet\Services'
  services_saved="$WINEPREFIX/drive_c/services-before-tuner.reg"
  rm -f "$services_saved"
  wine reg export "$services_key" 'C:\services-before-tuner.reg' /y >/dev/null 2>&1 \
    || fail "cannot save the services' start types"
  sleep 0.3
  probe click "$main_title" BrisktunePanel "Auto Tuner" >/dev/null || fail "cannot click Auto Tuner"
  if probe wait "$tuner_title" 10 >/dev/null; then
    pass "$tuner_title opened"
    probe click "$tuner_title" Button "Tune It Up!" >/dev/null || fail "cannot click Tune It Up!"
    tuner_started=$(date +%s)
    status_of() { probe list "$tuner_title" | grep -E "^Static\|$1\|1\|" | cut -d'|' -f2; }
    # The file-sharing question, asked though the run silences the pages' confirmations,
    # while the services step's status is shown; answered as a user unsure of it would.
    if probe wait "File and Printer Sharing" 120 >/dev/null; then
      grep -qF "Are you currently using File and/or Printer Sharing on this computer?" \
        <<<"$(probe dialog "File and Printer Sharing")" && pass "the file-sharing question" || fail "file-sharing question text"
      [ "$(status_of "Apply Safe Services Settings")" = "Apply Safe Services Settings" ] \
        && pass "the services step's status shown while it asks" || fail "status at the question: $(probe list "$tuner_title" | grep '^Static' | tr '\n' ',')"
      probe answer "File and Printer Sharing" Yes >/dev/null || fail "cannot answer the file-sharing question"
    else
      fail "no file-sharing question"
    fi
    # A step runs (or its pause follows it): the window answers and shows the step's status.
    running=""
    for _ in $(seq 1 50); do
      running=$(status_of "(Apply Safe Services Settings|Enabling Processor Check Routine)" || true)
      [ -n "$running" ] && break
      sleep 0.2
    done
    if [ -n "$running" ]; then
      shot 32-auto-tuner-step
      pass "a step's status is shown while the run goes on: \"$running\""
    else
      fail "no step status while the run goes on: $(probe list "$tuner_title" | grep '^Static' | tr '\n' ',')"
    fi
    closing="Brisktune has finished automatically optimizing your computer.  When you close Brisktune, you will be asked to reboot.  It is recommended that you choose \"YES\"."
    if probe wait "Brisktune Pro" 120 >/dev/null; then
      echo "  the run took $(( $(date +%s) - tuner_started )) s to its closing message"
      grep -qF "$closing" <<<"$(probe dialog "Brisktune Pro")" && pass "the closing message" \
        || fail "closing message: $(probe dialog "Brisktune Pro" | tr '\n' ',')"
      [ "$(status_of "Finished optimizing.  Please reboot.")" = "Finished optimizing.  Please reboot." ] \
        && pass "the finished status under the closing message" || fail "status at the end: $(probe list "$tuner_title" | grep '^Static' | tr '\n' ',')"
      shot 33-auto-tuner-done
      probe answer "Brisktune Pro" OK >/dev/null || fail "cannot close the closing message"
      absent gone "$tuner_title" 10 "$main_title" >/dev/null && pass "the tuner's window closes after the run" \
        || fail "the tuner's window stayed open"
    else
      fail "no closing message within 120 s: $(probe list "$tuner_title" | grep '^Static' | tr '\n' ',')"
    fi
    # The program still answers: the main window is there and changes category on a click.
    if probe wait "$main_title" 10 >/dev/null; then
      probe click "$main_title" BrisktunePanel "Maintenance" >/dev/null || fail "cannot click Maintenance after the run"
      sleep 0.5
      listing=$(probe list "$main_title")
      has_child "BrisktunePanel|Maintenance Widgets|1" && pass "the program answers after the run" \
        || fail "the main window did not change category after the run"
      probe click "$main_title" BrisktunePanel "Tweaks" >/dev/null || true
    else
      fail "main window not back after the run"
    fi
  else
    fail "$tuner_title did not open"
  fi
  if [ -s "$services_saved" ]; then
    wine reg import 'C:\services-before-tuner.reg' >/dev/null 2>&1 || fail "cannot put the services' start types back"
    rm -f "$services_saved"
  fi
  wine reg delete "$session_key" /v ProcessorControl /f >/dev/null 2>&1 || true

  # --- Exit from the menu ends the program ----------------------------------------------
  # File: Create, Change, Remove Password, Create Restore Point, Exit -> item 104.
  probe command "$main_title" 104 >/dev/null || fail "cannot send Exit"
  # A saved page asks for a restart on the way out (Wine's restart dialog): not now.
  if probe wait "Restart" 5 >/dev/null; then probe answer "Restart" No >/dev/null; fi
  wait_exit && pass "Exit ends the program (exit code 0, no crash)" || fail "Exit did not end the program cleanly"
else
  fail "main window did not appear"
fi

# --- Second start: the question is not asked again; the close box ends the program ------
start_app
if probe wait "$main_title" 20 >/dev/null; then
  absent none "Brisktune Pro" 0.5 "$main_title" >/dev/null && pass "question not asked again" || fail "question asked again"
  probe close "$main_title" >/dev/null
  wait_exit && pass "close box ends the program (exit code 0, no crash)" || fail "the close box did not end the program cleanly"
else
  fail "main window did not appear on the second start"
fi

# --- Help > Help opens the compiled help in the HTML Help viewer ---------------------------
# The program opens brisktune.chm from its own folder. The build folder has no drive letter
# in this prefix (Z: is removed), so this start runs a copy installed on C: as on Windows.
install="$WINEPREFIX/drive_c/Program Files (x86)/Holmcraft Software/Brisktune"
rm -rf "$install"
mkdir -p "$install"
cp "$build/brisktune.exe" "$build/brisktune.chm" "$build/click1.wav" "$build/click2.wav" "$install/"
WINEDEBUG=+htmlhelp start_app wine 'C:\Program Files (x86)\Holmcraft Software\Brisktune\brisktune.exe'
help_log=$app_log
help_title="Brisktune Pro Help"
if probe wait "$main_title" 20 >/dev/null; then
  # Help: Help, About -> items 105 and 106, after the five File items.
  probe command "$main_title" 105 >/dev/null || fail "cannot send Help"
  if probe wait "$help_title" 20 >/dev/null; then
    pass "Help > Help opens the viewer \"$help_title\""
    grep -qF 'HtmlHelpW (00000000, L"C:\\Program Files (x86)\\Holmcraft Software\\Brisktune\\brisktune.chm", command=HH_DISPLAY_TOC' "$help_log" \
      && pass "HtmlHelpW asked for the program folder's brisktune.chm at its contents" \
      || fail "no HtmlHelpW call for the installed brisktune.chm in $help_log"
    # The viewer's contents pane shows the top-level entries of the contents file.
    want=$(awk '/<UL>/ { d++ } /<\/UL>/ { d-- }
                d == 1 && /name="Name"/ { match($0, /value="[^"]*"/); print substr($0, RSTART + 7, RLENGTH - 8) }' \
           "$root/resources/help/brisktune.hhc")
    toc=$(probe tree "$help_title")
    [ -n "$want" ] && [ "$toc" = "$want" ] && pass "viewer lists the contents ($(tr '\n' ',' <<<"$toc"))" \
      || fail "viewer contents: got [$(tr '\n' ',' <<<"$toc")], expected [$(tr '\n' ',' <<<"$want")]"
    shot 40-help
    probe close "$help_title" >/dev/null
    absent gone "$help_title" 5 "$main_title" >/dev/null && pass "help viewer closed" || fail "help viewer still open"
  else
    fail "no help viewer; HtmlHelpW calls: $(grep -F 'HtmlHelpW' "$help_log" | head -3)"
  fi
  probe close "$main_title" >/dev/null
  wait_exit && pass "program ends after the help (exit code 0, no crash)" || fail "the program did not end cleanly after the help"
else
  fail "main window did not appear for the help test"
fi

echo "screenshots: $shots"
if [ "$failures" -gt 0 ]; then
  echo "gui_smoke: $failures failure(s)"
  exit 1
fi
echo "gui_smoke: all passed"
