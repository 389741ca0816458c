#include "app/modules/support_mail/support_mail_compose_provider.hpp"

#include "app/services/export/xml_writer.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

SupportMailComposeProvider::SupportMailComposeProvider(std::string appName, std::string appVersion,
                                                       SupportMailDeviceTexts device)
    : appName_(std::move(appName)),
      appVersion_(std::move(appVersion)),
      device_(std::move(device)) {}

MailContent SupportMailComposeProvider::mailContent() const {
  platform::assertMainThread();
  MailContent content;
  content.subject = appName_ + " " + appVersion_;
  // Three breaks leave room for the user's message above the rule. The device texts come from
  // the system and may hold any character, so they are escaped (the markup around them is ours).
  content.body = "<br><br><br><hr>Platform: " + XmlWriter::escaped(device_.platform) +
                 "<br>Locale: " + XmlWriter::escaped(device_.locale);
  content.isHTML = true;
  content.recipients = {kSupportAddress};
  return content;
}

void SupportMailComposeProvider::mailComposeControllerDidFinish(
    platform::MailComposeViewController& controller, platform::MailComposeResult,
    const std::optional<platform::MailComposeError>&) {
  platform::assertMainThread();
  controller.setMailComposeDelegate(nullptr);
  std::weak_ptr<SupportMailComposeProvider> weak = weak_from_this();
  controller.dismiss(true, [weak] {
    auto self = weak.lock();
    if (!self || !self->onDismiss) return;
    // The creator usually drops its reference to this provider here; `self` keeps it alive
    // until the call returns.
    auto call = self->onDismiss;
    call();
  });
}

}  // namespace korvane
