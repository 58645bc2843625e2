#pragma once
// The names of windows one feature reaches in another, which it may not include: the
// owning class names itself with the constant (`kName = windows::kMain`), so the name is
// written once. A window whose members a caller needs is reached by a kit type instead
// (the restore-point window: restore_point.h).
namespace bt::windows {

inline constexpr const char* kMain = "frmmain";          // app: the page kit brings it back
inline constexpr const char* kMoreIETweaks = "IE3";      // security: opened by Miscellaneous

}  // namespace bt::windows
