#pragma once

#include <string>
#include <vector>

namespace platform {

/// A file attached to a mail: its bytes as given, the MIME type exactly as given, its name.
struct MailAttachment {
  std::string data;
  std::string mimeType;
  std::string fileName;
  bool operator==(const MailAttachment&) const = default;
};

/// What the user is about to send: the fields the composer was filled with.
struct MailDraft {
  std::vector<std::string> toRecipients;
  std::string subject;
  std::string body;
  bool bodyIsHTML = false;
  std::vector<MailAttachment> attachments;
  bool operator==(const MailDraft&) const = default;
};

}  // namespace platform
