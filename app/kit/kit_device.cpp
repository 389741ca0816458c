#include "app/kit/kit_device.hpp"

#include "platform/ui/application.hpp"

namespace korvane {

// The installed check comes first, so shared() is reached only when an application exists.
bool isPhoneFamily() {
  return !platform::Application::isInstalled() ||
         platform::Application::shared().device().isPhone();
}

}  // namespace korvane
