#pragma once

// The app's direct calls to the cloud database: the change subscription and the account check.
//
// State: isAccountUnavailable() is none until the first account-status answer, then whether the
// account is anything but available. It is written on the main queue; `mutex_` guards it so
// that a read from another thread is safe too.
// An account check answers once: with the container's answer, or "unavailable" (logged) when
// the container has not answered within kAccountStatusTimeout; whichever comes second is dropped.
// The subscription has a fixed identifier per record type, so saving it again after every
// store load replaces the saved one instead of piling up subscriptions.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/cloud_container.hpp"
#include "tracking/log_writer.hpp"

namespace korvane {

class CloudKitHelper : public std::enable_shared_from_this<CloudKitHelper> {
 public:
  /// The record type of mirrored saved-trip headers.
  static constexpr const char* kRouteInfoRecordType = "CD_RouteInfo";

  CloudKitHelper(std::shared_ptr<platform::CloudContainer> container,
                 std::shared_ptr<trellium::ILogWriter> logger);

  const std::shared_ptr<platform::CloudContainer>& container() const { return container_; }

  /// Saves the query subscription (every record of the type; creation, update and deletion;
  /// silent delivery). The completion runs on the platform's queue with the error, if any.
  void addSubscription(const std::string& recordName,
                       std::function<void(std::optional<platform::CloudError>)> completion = {});
  /// How long an account check waits for the container (seconds).
  static constexpr double kAccountStatusTimeout = 10;

  /// Asks for the account status; the flag and the completion are handled on the main queue.
  void checkAccountStatus(std::function<void(bool isUnavailable)> completion = {});
  std::optional<bool> isAccountUnavailable() const;

  static std::string subscriptionIdentifier(const std::string& recordName);

 private:
  std::shared_ptr<platform::CloudContainer> container_;
  std::shared_ptr<trellium::ILogWriter> logger_;
  mutable std::mutex mutex_;  // guards isAccountUnavailable_
  std::optional<bool> isAccountUnavailable_;
};

}  // namespace korvane
