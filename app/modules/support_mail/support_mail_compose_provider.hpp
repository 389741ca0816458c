#pragma once

// SupportMailComposeProvider: the support mail (to the support address, the app's name and
// version as subject, a footer naming the device and the locale) and the composer's delegate.
//
// Invariants:
//   1. Immutable once made, except onDismiss.
//   2. Whatever the composer reports, the provider clears the composer's delegate, dismisses it
//      animated and, once it is dismissed, calls onDismiss; the result and error are only
//      logged by the composer.
//   3. The platform and locale texts are HTML-escaped before they go into the HTML body.
// Main thread only: the mail's content and the composer's answer assert it.

#include <functional>
#include <memory>
#include <string>

#include "app/modules/support_mail/mail_compose_provider.hpp"
#include "app/modules/support_mail/support_mail_device_texts.hpp"

namespace korvane {

class SupportMailComposeProvider : public IMailComposeProvider,
                                   public std::enable_shared_from_this<SupportMailComposeProvider> {
 public:
  static constexpr const char* kSupportAddress = "support@orrashi.com";

  SupportMailComposeProvider(std::string appName, std::string appVersion,
                             SupportMailDeviceTexts device);

  const std::string& appName() const { return appName_; }
  const std::string& appVersion() const { return appVersion_; }

  /// Called after the composer has been dismissed; set by the creator.
  std::function<void()> onDismiss;

  MailContent mailContent() const override;
  void mailComposeControllerDidFinish(
      platform::MailComposeViewController& controller, platform::MailComposeResult result,
      const std::optional<platform::MailComposeError>& error) override;

 private:
  std::string appName_;
  std::string appVersion_;
  SupportMailDeviceTexts device_;
};

}  // namespace korvane
