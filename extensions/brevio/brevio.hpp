#pragma once

// Brevio: the intents extension's principal. Its handlers are fixed when it is made: one
// StartWorkoutIntentHandler. An intent no handler takes gets none.

#include <memory>
#include <vector>

#include "platform/intents/intent.hpp"

namespace korvane {

class Brevio final : public platform::intents::INExtension {
 public:
  Brevio();

  /// The first handler that can handle `intent`; none for any other intent type.
  std::shared_ptr<platform::intents::IntentHandler> handlerForIntent(
      const platform::intents::Intent& intent) override;

 private:
  std::vector<std::shared_ptr<platform::intents::IntentHandler>> intentHandlers_;
};

}  // namespace korvane
