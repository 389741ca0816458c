#pragma once

// The app logs through the tracking library's interface: one interface for both, named here
// in the app's namespace.

#include "tracking/log_writer.hpp"

namespace korvane {

using trellium::ILogWriter;
using trellium::LogPriority;

}  // namespace korvane
