#pragma once

// TodayWidgetController: the principal view controller of a Today widget. The Today view asks it
// to update its content (widgetPerformUpdate) and hands it the extension's context, through
// which it may open the app; a widget shown without a context cannot open anything.

#include <functional>
#include <memory>

#include "platform/today/extension_context.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform::today {

/// What an update produced, with the platform's values.
enum class WidgetUpdateResult { newData = 0, noData = 1, failed = 2 };

/// "newData", "noData", "failed".
const char* updateResultName(WidgetUpdateResult result);

class TodayWidgetController : public ViewController {
 public:
  /// Brings the widget's content up to date, then calls `completion` once.
  virtual void widgetPerformUpdate(std::function<void(WidgetUpdateResult)> completion) = 0;

  const std::shared_ptr<ExtensionContext>& extensionContext() const { return context_; }
  void setExtensionContext(std::shared_ptr<ExtensionContext> context) {
    context_ = std::move(context);
  }

 private:
  std::shared_ptr<ExtensionContext> context_;
};

}  // namespace platform::today
