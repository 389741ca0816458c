/*
 * Adds one attachment to the base support mail: the recipients, subject and body come from the
 * parent class, and the log text is rendered from the held values each time the content is asked
 * for.
 */
#include "app/modules/support_mail/log_mail_compose_provider.hpp"

namespace korvane {

LogMailComposeProvider::LogMailComposeProvider(std::string appName, std::string appVersion,
                                               DiagnosticLog log, SupportMailDeviceTexts device)
    : SupportMailComposeProvider(std::move(appName), std::move(appVersion), std::move(device)),
      log_(std::move(log)) {}

MailContent LogMailComposeProvider::mailContent() const {
  MailContent content = SupportMailComposeProvider::mailContent();
  content.attachment = logAttachment();
  return content;
}

MailContentAttachment LogMailComposeProvider::logAttachment() const {
  return {log_.text(), kAttachmentName};
}

}  // namespace korvane
