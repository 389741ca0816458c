#include "platform/store/store_error.hpp"

namespace platform {

std::string StoreError::userInfoDescription() const {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : userInfo) {
    text += first ? "" : "; ";
    text += key + " = " + value;
    first = false;
  }
  return text + "}";
}

}  // namespace platform
