/*
 * Copies a mail's content into a newly made composer, which the caller then owns together with
 * whoever it passes it to.
 */
#include "app/modules/support_mail/mail_composer_factory.hpp"

namespace korvane {

std::shared_ptr<platform::MailComposeViewController> makeMailComposer(const MailContent& content) {
  auto composer = std::make_shared<platform::MailComposeViewController>();
  composer->setToRecipients(content.recipients);
  composer->setSubject(content.subject);
  composer->setMessageBody(content.body, content.isHTML);
  // Only the optional's presence counts, so an attachment with empty data is still added.
  if (content.attachment) {
    composer->addAttachmentData(content.attachment->data, kMailAttachmentMimeType,
                                content.attachment->fileName);
  }
  return composer;
}

}  // namespace korvane
