/*
 * Forwards the URL to the app's opener and stores the result before calling the completion, so the
 * callback can already read lastOpenResult().
 */
#include "platform/today/extension_context.hpp"

namespace platform::today {

void ExtensionContext::open(const std::string& url, std::function<void(bool)> completion) {
  lastOpenResult_ = opener_.open(LocalRequest{LocalRequest::Kind::openURL, url});
  const bool opened = lastOpenResult_->outcome == AppOpenOutcome::delivered ||
                      lastOpenResult_->outcome == AppOpenOutcome::launched;
  if (completion) completion(opened);
}

}  // namespace platform::today
