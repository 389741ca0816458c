#pragma once

// URLs held as their absolute text, as payloads and requests carry them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Whether `text` is an absolute URL: a scheme (a letter, then letters, digits, "+", "-" or ".")
/// and ":", then only printable ASCII without blanks, quotes, "<", ">", "\", "^", "`", "{", "|"
/// or "}", and "%" only as the start of two hex digits.
bool isAbsoluteURL(std::string_view text);

/// "file://" and the absolute path, each byte outside the unreserved characters, "/" and
/// "!$&'()*+,;=:@" percent-encoded ("/a b.png" reads "file:///a%20b.png"). A relative path is
/// taken from the current folder, as the file system reads it ("build/a.png" never becomes a
/// URL with the host "build"); nothing when the current folder cannot be named.
std::optional<std::string> fileURL(const std::filesystem::path& path);

/// The path a "file://" URL with an empty or "localhost" host names, percent-decoded; nothing for
/// any other URL, a relative path or an encoded NUL.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view url);

}  // namespace platform
