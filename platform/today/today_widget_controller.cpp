/*
 * Maps a widget's update result to its name as text; a value outside the three enumerators falls
 * past the switch to "failed".
 */
#include "platform/today/today_widget_controller.hpp"

namespace platform::today {

const char* updateResultName(WidgetUpdateResult result) {
  switch (result) {
    case WidgetUpdateResult::newData:
      return "newData";
    case WidgetUpdateResult::noData:
      return "noData";
    case WidgetUpdateResult::failed:
      return "failed";
  }
  return "failed";
}

}  // namespace platform::today
