#pragma once

// The RFC 5322 text of a mail, built with GMime.
//
// What the message carries is exactly the draft and the envelope below: nothing is read from the
// process (no login or host name, no path, no environment value), so a message never says more
// than its caller gave it. GMime itself is initialised once per process, thread-safely, on first
// use.

#include <string>

#include "platform/foundation/date.hpp"
#include "platform/mail/mail_draft.hpp"

namespace platform {

/// The headers that do not come from the draft.
struct MailEnvelope {
  std::string from;       // an address, "korvane@localhost.invalid"
  Date date;              // the Date header (written in UTC)
  std::string messageId;  // without angle brackets, "<unique>@korvane.invalid"
};

/// The message as CRLF-terminated lines: a multipart/mixed of the body and the attachments when
/// there are attachments, else the body alone. The body is text/html or text/plain in UTF-8,
/// quoted-printable; each attachment is base64 with its own content type and an "attachment"
/// disposition naming its file; a subject that is not ASCII is RFC 2047 encoded.
std::string mimeMessageText(const MailDraft& draft, const MailEnvelope& envelope);

/// Sets GMime up, once per process, thread-safely. Writing a message calls it; a reader of mail
/// files calls it before its first parse.
void initialiseMime();

/// A fresh Message-ID on the fixed domain "korvane.invalid".
std::string makeMessageId();

}  // namespace platform
