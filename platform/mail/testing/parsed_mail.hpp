#pragma once

// A mail file read back with GMime, for tests: the headers decoded, each leaf part with its
// type, transfer encoding, disposition and decoded bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

struct ParsedMailPart {
  std::string contentType;  // "text/html"
  std::string charset;      // "utf-8"; empty when none
  std::string encoding;     // "quoted-printable", "base64"
  std::string disposition;  // "attachment"; empty when none
  std::string fileName;     // empty when none
  std::string decoded;      // the content, transfer encoding undone
};

struct ParsedMail {
  std::string from;
  std::vector<std::string> to;  // the addresses
  std::string subject;          // decoded
  std::string date;
  std::string messageId;
  std::string mimeVersion;
  std::string contentType;            // of the top part
  std::vector<ParsedMailPart> parts;  // the leaves, in order
};

/// Nothing when GMime cannot read `text` as a message.
std::optional<ParsedMail> parseMail(std::string_view text);

/// The ".eml" files directly inside `folder` (none when it is not a folder).
std::vector<std::filesystem::path> mailFilesIn(const std::filesystem::path& folder);

}  // namespace platform::testing
