#include "app/modules/speedometer/speedometer_nibs.hpp"

#include "app/kit/device_family.hpp"
#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "app/modules/speedometer/odometer_view.hpp"

namespace korvane {

std::string speedometerNibName(std::string_view typeName, bool tablet) {
  return std::string(typeName) + (tablet ? "_pad" : "_phone");
}

std::string speedometerNibName(std::string_view typeName) {
  return speedometerNibName(typeName, isTabletFamily());
}

void registerSpeedometerNibs() {
  AnalogSpeedometerScaleView::registerNib();
  OdometerView::registerNib();
  AnalogSpeedometerView::registerNibs();
  DigitalSpeedometerView::registerNibs();
}

}  // namespace korvane
