/*
 * Builds a GMime message from a draft and its envelope and returns its bytes. mimeMessageText sets
 * the headers, puts either the body part or a multipart of body and attachments under the message,
 * then writes the whole tree into a memory stream. GMime takes its own reference to what is put
 * into a message or multipart, so the local owners can let go of theirs. A date that cannot be
 * represented or a failed write ends in fatalError, not in a return value.
 */
#include "platform/mail/mime_message.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/uuid.hpp"
#include "platform/mail/gmime_object.hpp"

namespace platform {

namespace {

using mail_detail::GObjectPtr;

struct DateTimeRelease {
  void operator()(GDateTime* date) const { g_date_time_unref(date); }
};

struct FormatRelease {
  void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

/// A part holding `bytes`, sent in `encoding`.
void setContent(GMimePart* part, const std::string& bytes, GMimeContentEncoding encoding) {
  // The memory stream copies the buffer, so `bytes` need not outlive the part.
  GObjectPtr<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // DEFAULT marks the stream's bytes as not yet encoded. The encoding set on the part below is
  // applied when the message is written.
  GObjectPtr<GMimeDataWrapper> wrapper(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, wrapper.get());
  g_mime_part_set_content_encoding(part, encoding);
}

GObjectPtr<GMimeObject> bodyPart(const MailDraft& draft) {
  GObjectPtr<GMimeTextPart> body(
      g_mime_text_part_new_with_subtype(draft.bodyIsHTML ? "html" : "plain"));
  setContent(GMIME_PART(body.get()), draft.body, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  // This labels the bytes and converts nothing: the draft's body must already be UTF-8.
  g_mime_text_part_set_charset(body.get(), "utf-8");
  // release() hands the one reference over to the pointer of the base type. With get() both
  // pointers would drop it.
  return GObjectPtr<GMimeObject>(GMIME_OBJECT(body.release()));
}

/// Printable ASCII without quote or backslash: the name goes between quotes as it is.
bool isPlainFileName(const std::string& name) {
  // Each byte outside ASCII fails one of the two bounds, whether char is signed or not: the first
  // byte of "é", 0xC3, is negative or above 0x7f. Line breaks fail the lower bound, so a name that
  // passes stays on its header line.
  return !name.empty() && name.size() <= 60 && std::all_of(name.begin(), name.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  });
}

GObjectPtr<GMimeObject> attachmentPart(const MailAttachment& attachment) {
  // The type is passed through as the caller wrote it ("text/txt" stays "text/txt").
  GObjectPtr<GMimeContentType> type(
      g_mime_content_type_parse(nullptr, attachment.mimeType.c_str()));
  // Just the type and subtype are carried over, so "text/plain; charset=utf-8" gives a part of
  // type text/plain without the charset.
  GObjectPtr<GMimePart> part(
      g_mime_part_new_with_type(g_mime_content_type_get_media_type(type.get()),
                                g_mime_content_type_get_media_subtype(type.get())));
  g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_ATTACHMENT);
  g_mime_part_set_filename(part.get(), attachment.fileName.c_str());
  // Mail programs read a token or a quoted string alike, but the support mailbox's filters match
  // the quoted form, which GMime writes only where a name needs it. A plain name is quoted here;
  // any other keeps GMime's encoding (RFC 2231).
  GMimeHeader* disposition = g_mime_header_list_get_header(
      g_mime_object_get_header_list(GMIME_OBJECT(part.get())), "Content-Disposition");
  if (disposition && isPlainFileName(attachment.fileName)) {
    // A raw value is everything after the header's colon, so it brings its own leading space and
    // line end. It is set after the disposition and file name, because a later change to either
    // makes GMime write the header anew and lose the quotes.
    const std::string quoted = " attachment; filename=\"" + attachment.fileName + "\"\n";
    g_mime_header_set_raw_value(disposition, quoted.c_str());
  }
  setContent(part.get(), attachment.data, GMIME_CONTENT_ENCODING_BASE64);
  return GObjectPtr<GMimeObject>(GMIME_OBJECT(part.release()));
}

}  // namespace

void initialiseMime() {
  // GMime keeps its charset tables and type registry for the life of the process.
  static std::once_flag once;
  // A caller that arrives while another thread is still inside g_mime_init waits here until it is
  // done.
  std::call_once(once, [] { g_mime_init(); });
}

std::string makeMessageId() {
  return makeUUIDString() + "@korvane.invalid";
}

std::string mimeMessageText(const MailDraft& draft, const MailEnvelope& envelope) {
  initialiseMime();
  // TRUE makes GMime lay out the usual headers in its conventional order, whatever order they are
  // set in below.
  GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr,
                             envelope.from.c_str());
  for (const auto& recipient : draft.toRecipients) {
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr, recipient.c_str());
  }
  g_mime_message_set_subject(message.get(), draft.subject.c_str(), "utf-8");
  const double unixTime = envelope.date.unixTime();
  // NaN and infinity have no integer value, so they skip the cast and become null, as does a time
  // GLib cannot represent. Rounding down also holds before 1970: -0.5 becomes -1, where the cast
  // alone would give 0.
  std::unique_ptr<GDateTime, DateTimeRelease> date(
      std::isfinite(unixTime)
          ? g_date_time_new_from_unix_utc(static_cast<gint64>(std::floor(unixTime)))
          : nullptr);
  if (!date) fatalError("A mail's date is out of the calendar's range");
  g_mime_message_set_date(message.get(), date.get());
  g_mime_message_set_message_id(message.get(), envelope.messageId.c_str());
  g_mime_object_set_header(GMIME_OBJECT(message.get()), "MIME-Version", "1.0", nullptr);

  GObjectPtr<GMimeObject> body = bodyPart(draft);
  if (draft.attachments.empty()) {
    g_mime_message_set_mime_part(message.get(), body.get());
  } else {
    GObjectPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    // The body goes in first, so a reader meets it before the attachments, which keep the draft's
    // order.
    g_mime_multipart_add(mixed.get(), body.get());
    for (const auto& attachment : draft.attachments) {
      // The temporary owner lives until the end of this statement, by which time the multipart
      // holds its own reference.
      g_mime_multipart_add(mixed.get(), attachmentPart(attachment).get());
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }

  std::unique_ptr<GMimeFormatOptions, FormatRelease> format(g_mime_format_options_new());
  g_mime_format_options_set_newline_format(format.get(), GMIME_NEWLINE_FORMAT_DOS);
  GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), format.get(), out.get()) < 0) {
    fatalError("GMime could not write a mail into memory");
  }
  // The array belongs to the stream, so its bytes are copied out before `out` goes. The copy goes
  // by length, not up to a zero byte.
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace platform
