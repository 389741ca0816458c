#pragma once

// Makes the support mail's composer from a mail's content.

#include <memory>

#include "app/modules/support_mail/mail_content.hpp"
#include "platform/mail/mail_compose_view_controller.hpp"

namespace korvane {

/// The attachment's MIME type, exactly as the support mailbox's filters expect it.
inline constexpr const char* kMailAttachmentMimeType = "text/txt";

/// A composer filled with `content`, in this order: recipients, subject, body with its HTML flag,
/// then the attachment (as kMailAttachmentMimeType) when there is one. No delegate is set: the
/// caller sets its provider and presents the composer.
std::shared_ptr<platform::MailComposeViewController> makeMailComposer(const MailContent& content);

}  // namespace korvane
