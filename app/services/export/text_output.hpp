#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

/// Where an exporter writes its text: a buffered sink, so that a document of a million points
/// streams to its destination in large blocks and is never held whole in memory.
///
/// States: writing (appends fill the buffer; a full buffer is drained) -> failed (the first
/// drain that fails; later appends are dropped, `failed()` stays true). Subclasses decide what
/// draining means (append to a string, write to a file).
class TextOutput {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  TextOutput();
  virtual ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void append(std::string_view text) {
    if (text.size() <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      appendLarge(text);
    }
  }
  void append(char c) {
    if (used_ == kBufferSize) drainBuffer();
    buffer_[used_++] = c;
  }
  /// Room for `count` (at most kBufferSize) characters written straight into the buffer; the
  /// caller then calls commit() with the number it wrote.
  char* reserve(std::size_t count) {
    if (count > kBufferSize - used_) drainBuffer();
    return buffer_.get() + used_;
  }
  void commit(std::size_t count) { used_ += count; }

  /// Drains what is buffered. False once any drain has failed.
  bool flush();
  bool failed() const { return failed_; }
  /// Characters appended so far (drained or still buffered).
  std::uint64_t size() const { return drained_ + used_; }

 protected:
  /// Takes the next block of text; false when it cannot be stored.
  virtual bool drain(std::string_view block) = 0;

 private:
  void appendLarge(std::string_view text);
  void drainBuffer();

  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t drained_ = 0;
  bool failed_ = false;
};

/// Collects the text in memory (small documents and tests).
class StringTextOutput final : public TextOutput {
 public:
  /// Everything appended so far.
  const std::string& text();

 protected:
  bool drain(std::string_view block) override;

 private:
  std::string text_;
};

}  // namespace korvane
