#pragma once

// The content of a support mail, as a value the composer is filled from.

#include <optional>
#include <string>
#include <vector>

namespace korvane {

/// A file to attach: its bytes and its name.
struct MailContentAttachment {
  std::string data;
  std::string fileName;
  bool operator==(const MailContentAttachment&) const = default;
};

/// What a mail composer is filled with. A value.
struct MailContent {
  std::string subject;
  std::string body;
  bool isHTML = false;
  std::optional<MailContentAttachment> attachment;
  std::vector<std::string> recipients;  // the "to" addresses
  bool operator==(const MailContent&) const = default;
};

}  // namespace korvane
