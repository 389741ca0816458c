#pragma once

#include "app/modules/support_mail/mail_content.hpp"
#include "platform/mail/mail_compose_view_controller.hpp"

namespace korvane {

/// Writes the content of one mail and, as the composer's delegate, closes the composer when the
/// user is done with it.
class IMailComposeProvider : public platform::MailComposeViewControllerDelegate {
 public:
  virtual MailContent mailContent() const = 0;
};

}  // namespace korvane
