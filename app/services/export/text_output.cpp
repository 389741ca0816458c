/*
 * Moves buffered text to the subclass's drain in order, and stops calling it after the first
 * failure.
 */
#include "app/services/export/text_output.hpp"

namespace korvane {

TextOutput::TextOutput() : buffer_(std::make_unique<char[]>(kBufferSize)) {}

TextOutput::~TextOutput() = default;

bool TextOutput::flush() {
  drainBuffer();
  return !failed_;
}

void TextOutput::drainBuffer() {
  // Even after a failure the buffer is emptied and counted, so appends keep having room and size()
  // includes dropped text.
  if (used_ > 0 && !failed_) failed_ = !drain(std::string_view(buffer_.get(), used_));
  drained_ += used_;
  used_ = 0;
}

void TextOutput::appendLarge(std::string_view text) {
  drainBuffer();
  if (text.size() < kBufferSize) {
    std::memcpy(buffer_.get(), text.data(), text.size());
    used_ = text.size();
    return;
  }
  if (!failed_) failed_ = !drain(text);
  drained_ += text.size();
}

const std::string& StringTextOutput::text() {
  flush();
  return text_;
}

bool StringTextOutput::drain(std::string_view block) {
  text_.append(block);
  return true;
}

}  // namespace korvane
