#pragma once

#include <memory>

#include "tracking/log_writer.hpp"
#include "tracking/smart_location_vozudor_configuration.hpp"

namespace trellium {

/// The configuration the app tracks with: a buffer of two points; the repeat filter; the
/// accuracy, point-type and heading modifiers in that order. `logger` (optional) goes to the
/// three links that log; the heading modifier gets a new LocationPointCalculator.
std::shared_ptr<SmartLocationVozudorConfiguration> makeStandardVozudorConfiguration(
    std::shared_ptr<ILogWriter> logger);

}  // namespace trellium
