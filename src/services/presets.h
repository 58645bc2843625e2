#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/app.h"
#include "platform/service_control.h"

namespace bt::services {

enum class PresetMode : std::uint8_t { Unchanged, Automatic, Manual, Disabled };

// One service of a preset. The two modes differ only on the rows that follow the answer
// to the file-sharing question.
struct PresetRow {
  std::string_view service;
  PresetMode ifSharing;
  PresetMode ifNotSharing;
};

enum class PresetId { Default, BareBones, PowerUser, Safe };

struct ServicePreset {
  PresetId id;
  std::string_view title;  // of the confirmation
  std::string text;        // of the confirmation
  bool systemModal;
  bool asksFileSharing;
  bool emptiesList;
  std::string_view progressText;
  std::vector<PresetRow> rows;  // in the order the preset walks them
};

const ServicePreset& Preset(PresetId id);
// The rows of Safe as the One Button Auto Tuner runs it (QuietMode set).
const std::vector<PresetRow>& QuietSafeRows();

// The mode a row takes for the answer given.
PresetMode ModeFor(const PresetRow& row, bool sharing);
// The start type a mode sets (2, 3, 4); 0 for Unchanged, which makes no call.
std::int32_t StartTypeOf(PresetMode mode);

// Sets the start type of each row's service in turn through the component; keepGoing
// runs before every row (the stop check and the progress bar's step) and ends the walk
// there when it returns false. Failed calls are skipped. False when the walk was stopped.
bool RunPresetRows(ServiceControl& sc, const std::vector<PresetRow>& rows, bool sharing,
                   const std::function<bool()>& keepGoing = {});

// A preset as its button runs it (or, while QuietMode is set, as the auto tuner does):
// confirmation, file-sharing question, the sweep under the progress window, the prefetch
// clean-up, RestartPending and the closing message. emptyList empties the page's service
// list for the presets that do. The sweep and the clean-up are a run of `work`: refused
// (false, nothing asked) while it runs already; stopped midway, the rows set so far stay
// set and nothing after them happens. False when refused or the user declined.
bool ApplyPreset(AppContext& app, PresetId id, ServiceControl& sc, const std::function<void()>& emptyList,
                 LongWork& work);
// The same from outside the service manager (the auto tuner): through the page when it
// is loaded, otherwise with a component of its own.
bool ApplyPreset(AppContext& app, PresetId id);

inline constexpr std::string_view kClosingMessage =
    "The settings for your service configuration have been changed.  However, they will not take effect until "
    "you reboot.  No services have been stopped using this configuration.  The startup mode of each service has "
    "been set for you.   Your new configuration will take effect when you reboot.  When you reboot you reboot "
    "will be slower for about 2 to 3 boots.  This is caused by the removal of the prefetch files to prevent "
    "problems with booting after the massive change in service configurations.";

}  // namespace bt::services
