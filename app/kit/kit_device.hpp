#pragma once

namespace korvane {

/// Whether the device is of the phone family (the device-model catalogue's answer for the
/// installed application; a process without one, such as a tool, counts as a phone).
bool isPhoneFamily();

}  // namespace korvane
