#include "app/modules/speedometer/speedometer_nibs.hpp"

#include "app/kit/device_family.hpp"
#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "app/modules/speedometer/odometer_view.hpp"

namespace korvane {

std::string speedometerNibName(std::string_view typeName, platform::UserInterfaceIdiom idiom) {
  return std::string(typeName) + (idiom == platform::UserInterfaceIdiom::pad ? "_pad" : "_phone");
}

std::string speedometerNibName(std::string_view typeName) {
  return speedometerNibName(typeName, isTabletFamily() ? platform::UserInterfaceIdiom::pad
                                                       : platform::UserInterfaceIdiom::phone);
}

void registerSpeedometerNibs() {
  AnalogSpeedometerScaleView::registerNib();
  OdometerView::registerNib();
  AnalogSpeedometerView::registerNibs();
  DigitalSpeedometerView::registerNibs();
}

}  // namespace korvane
