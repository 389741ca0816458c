/*
 * Reads a mail through GMime into plain strings. parseMail takes the headers from the message,
 * then collectLeaves walks the tree of parts and readPart copies out each leaf, so the result
 * holds no pointer into GMime's objects. mailFilesIn picks files by extension alone and does not
 * open them.
 */
#include "platform/mail/testing/parsed_mail.hpp"

#include <memory>

#include "platform/mail/gmime_object.hpp"
#include "platform/mail/mime_message.hpp"

namespace platform::testing {

namespace {

// Holds the objects created here. What GMime's getters return is borrowed from the message or its
// parts, so it stays in raw pointers and must not be released.
template <typename T>
using Owned = mail_detail::GObjectPtr<T>;

// GMime returns null for a missing value, and a std::string must not be built from null.
std::string text(const char* value) {
  return value ? value : "";
}

std::string typeText(GMimeContentType* type) {
  return text(g_mime_content_type_get_media_type(type)) + "/" +
         text(g_mime_content_type_get_media_subtype(type));
}

ParsedMailPart readPart(GMimeObject* object) {
  ParsedMailPart part;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  part.contentType = typeText(type);
  part.charset = text(g_mime_content_type_get_parameter(type, "charset"));
  part.disposition = text(g_mime_object_get_disposition(object));
  // A leaf that is no GMimePart, such as an attached message, has no content of this kind: it
  // keeps its type, charset and disposition, and the other fields stay empty.
  if (!GMIME_IS_PART(object)) return part;
  GMimePart* leaf = GMIME_PART(object);
  part.encoding = text(g_mime_content_encoding_to_string(g_mime_part_get_content_encoding(leaf)));
  part.fileName = text(g_mime_part_get_filename(leaf));
  Owned<GMimeStream> out(g_mime_stream_mem_new());
  if (GMimeDataWrapper* content = g_mime_part_get_content(leaf)) {
    // Writing the wrapper out undoes the transfer encoding. A part without content leaves the
    // stream, and so `decoded`, empty.
    g_mime_data_wrapper_write_to_stream(content, out.get());
  }
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  part.decoded.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
  return part;
}

// Goes depth first and adds nothing for a multipart itself: a mixed of an alternative (plain,
// html) and a PDF gives plain, html, PDF.
void collectLeaves(GMimeObject* object, std::vector<ParsedMailPart>& parts) {
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
      collectLeaves(g_mime_multipart_get_part(multipart, i), parts);
    }
  } else {
    parts.push_back(readPart(object));
  }
}

std::vector<std::string> addresses(InternetAddressList* list) {
  std::vector<std::string> found;
  for (int i = 0; list && i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    // A group is skipped together with its members. A null list ends the loop at once and gives no
    // addresses.
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      found.push_back(text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
    }
  }
  return found;
}

}  // namespace

std::optional<ParsedMail> parseMail(std::string_view source) {
  initialiseMime();
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(source.data(), source.size()));
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return std::nullopt;
  ParsedMail mail;
  const auto from = addresses(g_mime_message_get_from(message.get()));
  // Of several From addresses the first is kept; with none the field stays empty.
  if (!from.empty()) mail.from = from.front();
  mail.to = addresses(g_mime_message_get_to(message.get()));
  mail.subject = text(g_mime_message_get_subject(message.get()));
  GMimeObject* top = GMIME_OBJECT(message.get());
  mail.date = text(g_mime_object_get_header(top, "Date"));
  mail.messageId = text(g_mime_message_get_message_id(message.get()));
  mail.mimeVersion = text(g_mime_object_get_header(top, "MIME-Version"));
  GMimeObject* body = g_mime_message_get_mime_part(message.get());
  // A message without a body still counts as read: the headers are filled in, while the content
  // type and parts stay empty.
  if (!body) return mail;
  mail.contentType = typeText(g_mime_object_get_content_type(body));
  collectLeaves(body, mail.parts);
  return mail;
}

std::vector<std::filesystem::path> mailFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // The comparison is case-sensitive, so "a.EML" is left out. The files come in the order the
    // directory yields them, which is unspecified.
    if (entry.is_regular_file() && entry.path().extension() == ".eml") found.push_back(entry);
  }
  return found;
}

}  // namespace platform::testing
