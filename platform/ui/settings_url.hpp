#pragma once

// The URL that opens the app's page in the system settings, which screens hand to the
// application through their environment (ScreenEnvironment::openAppSettings).

namespace platform {

inline constexpr const char* openSettingsURLString = "app-settings:";

}  // namespace platform
