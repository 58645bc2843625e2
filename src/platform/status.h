#pragma once
#include <cstdint>

namespace bt {

// Win32 error codes, returned as the platform gives them.
using Status = long;
inline constexpr Status kOk = 0;
inline constexpr Status kFileNotFound = 2;
inline constexpr Status kPathNotFound = 3;
inline constexpr Status kAccessDenied = 5;
inline constexpr Status kInvalidHandle = 6;
inline constexpr Status kNotSupported = 50;
inline constexpr Status kInvalidParameter = 87;
inline constexpr Status kInvalidName = 123;
inline constexpr Status kDirNotEmpty = 145;
inline constexpr Status kAlreadyExists = 183;
inline constexpr Status kMoreData = 234;
inline constexpr Status kNoMoreItems = 259;
inline constexpr Status kSharingViolation = 32;
inline constexpr Status kKeyDeleted = 1018;
inline constexpr Status kServiceAlreadyRunning = 1056;
inline constexpr Status kServiceDoesNotExist = 1060;
inline constexpr Status kServiceCannotAcceptCtrl = 1061;
inline constexpr Status kServiceNotActive = 1062;
inline constexpr Status kServiceDisabled = 1058;

// COM/WMI results.
using HResult = std::int32_t;
inline constexpr HResult kS_OK = 0;
inline constexpr HResult kS_FALSE = 1;
inline constexpr HResult kWbemNotFound = static_cast<HResult>(0x80041002);
inline constexpr HResult kWbemInvalidParameter = static_cast<HResult>(0x80041008);
inline constexpr HResult kWbemNotSupported = static_cast<HResult>(0x8004100C);
inline constexpr HResult kWbemInvalidClass = static_cast<HResult>(0x80041010);
inline constexpr HResult kWbemInvalidQuery = static_cast<HResult>(0x80041017);
inline constexpr HResult kWbemMethodNotImplemented = static_cast<HResult>(0x80041055);
inline constexpr HResult kWbemInvalidMethod = static_cast<HResult>(0x8004102E);
inline constexpr HResult kWbemAccessDenied = static_cast<HResult>(0x80041003);
inline constexpr HResult kRpcServerUnavailable = static_cast<HResult>(0x800706BA);
inline constexpr HResult kE_Fail = static_cast<HResult>(0x80004005);
inline constexpr HResult kServiceDisabledHr = static_cast<HResult>(0x80070422);

constexpr bool Succeeded(HResult hr) { return hr >= 0; }

}  // namespace bt
