#pragma once

// LogMailComposeProvider: the support mail with the diagnostic attachment "log.txt". The
// attachment's values are copied when the provider is made (the trip being recorded, the saved
// trips, the settings), so nothing reads the store or the settings while the composer is up.
// Main thread only (mailContent() asserts it).

#include <span>
#include <string>

#include "app/modules/support_mail/diagnostic_log.hpp"
#include "app/modules/support_mail/support_mail_compose_provider.hpp"

namespace korvane {

class LogMailComposeProvider final : public SupportMailComposeProvider {
 public:
  static constexpr const char* kAttachmentName = "log.txt";

  LogMailComposeProvider(std::string appName, std::string appVersion, DiagnosticLog log,
                         SupportMailDeviceTexts device);

  /// The support mail with logAttachment().
  MailContent mailContent() const override;
  /// The log text as UTF-8, named "log.txt". The text is ASCII by construction, so there is
  /// always one.
  MailContentAttachment logAttachment() const;

 private:
  DiagnosticLog log_;
};

}  // namespace korvane
