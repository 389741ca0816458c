#pragma once

// A record's typed fields as JSON text, written and read without building a JSON tree: a trip's
// points are a few numbers each, and the tree cost more than sending them.

#include <string>
#include <string_view>

#include "platform/cloud/cloud_record.hpp"

namespace platform {

/// Appends the JSON object encodeFields() makes (a non-finite double is null); strings that need
/// escaping are written by the JSON wrapper, so invalid UTF-8 throws json::EncodeError as there.
void appendFieldsText(std::string& out, const CloudFields& fields);

/// Reads fields from JSON text as decodeFields(json::parse(text)) does, and throws the same
/// json::DecodeError on malformed text. The form the server writes (plain names and numbers) is
/// read directly; anything else (escapes, non-ASCII text) goes through the JSON wrapper.
CloudFields parseFieldsText(std::string_view text);

/// The fields of JSON text that can be read, each as parseFieldsText() reads it; the others are
/// left out, and text that is no JSON gives none. Never throws.
CloudFields parseReadableFieldsText(std::string_view text);

}  // namespace platform
