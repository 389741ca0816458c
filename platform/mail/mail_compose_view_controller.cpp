/*
 * Keeps the mail in a draft and mirrors it into labels, which exist only after loadView() has run.
 * Setters change the draft first and then refresh the labels, so they work both before and after
 * loading. An answer from a button or the host ends in finish(), which writes the draft through
 * the installed outbox when asked to, records the outcome and then tells the delegate. Layout
 * places the rows from top to bottom, measuring the body because its height depends on the text.
 */
#include "platform/mail/mail_compose_view_controller.hpp"

#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/font.hpp"
#include "platform/mail/mail_outbox.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

constexpr double kBarHeight = 56;    // points, the sheet's top bar
constexpr double kRowHeight = 44;    // points, a header row (to, subject)
constexpr double kMargin = 16;       // points, left and right
constexpr double kTextSize = 17;     // points
constexpr double kButtonWidth = 80;  // points, Cancel and Send
const Color kTint{0, 0.478, 1, 1};

std::shared_ptr<Label> makeLabel(int lines) {
  auto label = std::make_shared<Label>();
  label->setFont(Font::fallback(kTextSize));
  label->setNumberOfLines(lines);
  return label;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const auto& part : parts) {
    // The test is on the text so far, not on the position: {"a", "b"} gives "a, b", while a
    // leading empty part adds no separator.
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

/// The character a reference names, for the references an escaped text uses.
std::string_view referenced(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"amp", "&"}, {"lt", "<"},   {"gt", ">"},  {"quot", "\""},
      {"#39", "'"}, {"apos", "'"}, {"nbsp", " "}};
  for (const auto& [known, text] : kNames) {
    if (name == known) return text;
  }
  // Empty means an unknown name. No entry in the table has an empty text, so the caller can tell
  // the two apart.
  return {};
}

}  // namespace

// Reads an HTML body in one pass, with i always at the next unread character. "Hi<br>A &amp; B"
// becomes "Hi", a line break, then "A & B"; tags other than breaks and rules leave nothing behind.
std::string readableBody(std::string_view body, bool isHTML) {
  if (!isHTML) return std::string(body);
  std::string text;
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == '<') {
      const auto end = body.find('>', i);
      if (end == std::string_view::npos) break;  // an unclosed tag ends the readable text
      std::string tag(body.substr(i + 1, end - i - 1));
      // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
      // hence the cast to unsigned char.
      for (auto& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (tag.starts_with("br")) text += '\n';
      if (tag.starts_with("hr")) text += "\n\u2014\u2014\u2014\n";
      i = end + 1;
    } else if (body[i] == '&') {
      const auto end = body.find(';', i);
      const auto name = end == std::string_view::npos ? std::string_view{}
                                                      : referenced(body.substr(i + 1, end - i - 1));
      // An unknown or unclosed reference keeps its ampersand, and reading goes on right after it.
      // In "a & b &lt; c" the first ampersand yields the name " b &lt", which is unknown, so it is
      // copied alone and "&lt;" is still read on its own turn.
      if (name.empty()) {
        text += '&';
        ++i;
      } else {
        // The replacement goes straight to the output and is not read again, so "&amp;lt;" gives
        // the text "&lt;" and "&lt;b&gt;" shows as "<b>" instead of being dropped as a tag.
        text += name;
        i = end + 1;
      }
    } else {
      text += body[i++];
    }
  }
  return text;
}

bool MailComposeViewController::canSendMail() {
  return MailOutbox::installed() != nullptr;
}

MailComposeViewController::MailComposeViewController() {
  setModalPresentationStyle(ModalPresentationStyle::pageSheet);
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  draft_.toRecipients = std::move(recipients);
  refreshTexts();
}

void MailComposeViewController::setSubject(std::string subject) {
  draft_.subject = std::move(subject);
  refreshTexts();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  draft_.body = std::move(body);
  draft_.bodyIsHTML = isHTML;
  refreshTexts();
}

void MailComposeViewController::addAttachmentData(std::string data, std::string mimeType,
                                                  std::string fileName) {
  // Attachments accumulate with each call, whereas the setters above replace what was there.
  draft_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
  refreshTexts();
}

bool MailComposeViewController::finish(MailComposeAnswer answer) {
  assertMainThread();
  if (result_) return false;
  // The delegate may drop the last outside reference to the composer while it is being told; this
  // one keeps the object alive until finish() returns.
  auto keep = shared_from_this();
  std::optional<MailComposeError> error;
  // Returns `done` only when the outbox has written the draft. Otherwise it fills `error` and
  // returns failed, so a result of sent or saved always means that a file was written.
  auto write = [&](MailOutbox::Box box, MailComposeResult done) {
    const auto outbox = MailOutbox::installed();
    if (!outbox) {
      error.emplace(MailComposeError{std::string("no mail account is set up")});
      return MailComposeResult::failed;
    }
    auto written = outbox->write(draft_, box);
    if (!written) {
      error = MailComposeError{written.error()};
      return MailComposeResult::failed;
    }
    return done;
  };
  switch (answer) {
    case MailComposeAnswer::send:
      result_ = write(MailOutbox::Box::sent, MailComposeResult::sent);
      break;
    case MailComposeAnswer::save:
      result_ = write(MailOutbox::Box::drafts, MailComposeResult::saved);
      break;
    case MailComposeAnswer::cancel:
      result_ = MailComposeResult::cancelled;
      break;
    case MailComposeAnswer::fail:
      result_ = MailComposeResult::failed;
      error = MailComposeError{"the mail system reported a failure"};
      break;
  }
  // Both outcome fields are set before the delegate is called, so it can read result() and error()
  // on the controller, and a nested finish() returns false.
  error_ = error;
  if (error)
    std::fprintf(stderr, "Warning: the mail was not written: %s\n", error->message.c_str());
  if (auto delegate = delegate_.lock()) {
    delegate->mailComposeControllerDidFinish(*this, *result_, error);
  }
  return true;
}

void MailComposeViewController::loadView() {
  auto root = std::make_shared<View>();
  bar_ = std::make_shared<View>();
  root->addSubview(bar_);

  title_ = makeLabel(1);
  title_->setText("New Message");
  title_->setTextAlignment(TextAlignment::center);
  bar_->addSubview(title_);
  // The buttons belong to the view tree that the controller holds, so a strong reference in their
  // actions would form a cycle and neither would be freed.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  const auto addButton = [&](const std::string& text, MailComposeAnswer answer) {
    auto button = std::make_shared<Button>();
    button->setTitle(text);
    button->setTitleColor(kTint);
    button->titleLabel()->setFont(Font::fallback(kTextSize));
    button->setAccessibilityIdentifier(text == "Send" ? "mail.send" : "mail.cancel");
    button->addAction(
        [weakSelf, answer](Control&) {
          if (auto self = std::static_pointer_cast<MailComposeViewController>(weakSelf.lock())) {
            self->finish(answer);
          }
        },
        ControlEvent::touchUpInside);
    bar_->addSubview(button);
  };
  // The order matters: viewWillLayoutSubviews() finds the title, Cancel and Send by their position
  // among the bar's subviews.
  addButton("Cancel", MailComposeAnswer::cancel);
  addButton("Send", MailComposeAnswer::send);

  recipientsLabel_ = makeLabel(1);
  subjectLabel_ = makeLabel(1);
  bodyLabel_ = makeLabel(0);
  attachmentsLabel_ = makeLabel(0);
  attachmentsLabel_->setTextColor(kTint);
  for (const auto& label : {recipientsLabel_, subjectLabel_, bodyLabel_, attachmentsLabel_}) {
    root->addSubview(label);
  }
  for (int i = 0; i < 3; ++i) {
    auto line = std::make_shared<View>();
    separators_.push_back(line);
    root->addSubview(line);
  }
  // Must come before applyColours(), which uses the loaded view without checking for null.
  setView(root);
  applyColours();
  refreshTexts();
}

void MailComposeViewController::traitCollectionDidChange(const TraitCollection& previous) {
  ViewController::traitCollectionDidChange(previous);
  // Traits can change before the view is loaded, when there is nothing to colour yet.
  if (viewIfLoaded()) applyColours();
}

void MailComposeViewController::applyColours() {
  auto root = viewIfLoaded();
  const bool dark = root->traitCollection().isDark();
  root->setBackgroundColor(dark ? Color::gray(0.11) : Color::white());
  bar_->setBackgroundColor(dark ? Color::gray(0.17) : Color::gray(0.97));
  const Color text = dark ? Color::white() : Color::black();
  // The attachments label is left out because it keeps its tint in light and dark alike.
  for (const auto& label : {title_, recipientsLabel_, subjectLabel_, bodyLabel_}) {
    label->setTextColor(text);
  }
  for (const auto& line : separators_) {
    line->setBackgroundColor(dark ? Color::gray(1, 0.2) : Color::gray(0, 0.2));
  }
}

void MailComposeViewController::refreshTexts() {
  if (!recipientsLabel_) return;  // not loaded yet: loadView shows the texts
  recipientsLabel_->setText("To: " + joined(draft_.toRecipients, ", "));
  subjectLabel_->setText("Subject: " + draft_.subject);
  bodyLabel_->setText(readableBody(draft_.body, draft_.bodyIsHTML));
  std::vector<std::string> names;
  for (const auto& attachment : draft_.attachments) names.push_back(attachment.fileName);
  attachmentsLabel_->setText(names.empty() ? "" : "Attachment: " + joined(names, ", "));
  // A new body text can change the body's height, which moves the attachments row, so the frames
  // must be worked out again.
  if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

void MailComposeViewController::viewWillLayoutSubviews() {
  auto root = viewIfLoaded();
  applyColours();  // the traits are known once the sheet is in a window
  const Rect bounds = root->bounds();
  const double top = root->safeAreaInsets().top;
  const double width = bounds.width() - 2 * kMargin;
  bar_->setFrame(Rect::make(0, 0, bounds.width(), top + kBarHeight));
  const auto& barViews = bar_->subviews();  // title, Cancel, Send
  // Leaving the same width free on both sides centres the title on the sheet.
  barViews[0]->setFrame(
      Rect::make(kButtonWidth, top, bounds.width() - 2 * kButtonWidth, kBarHeight));
  barViews[1]->setFrame(Rect::make(kMargin / 2, top, kButtonWidth, kBarHeight));
  barViews[2]->setFrame(
      Rect::make(bounds.width() - kButtonWidth - kMargin / 2, top, kButtonWidth, kBarHeight));
  // y runs down the sheet. With a top inset of 20 the bar ends at 76, the recipients start there,
  // the subject at 120 and the body at 172, which is 8 below the last separator.
  double y = top + kBarHeight;
  separators_[0]->setFrame(Rect::make(0, y, bounds.width(), 0.5));
  recipientsLabel_->setFrame(Rect::make(kMargin, y, width, kRowHeight));
  y += kRowHeight;
  // Starts at the left margin but reaches the right edge: on a sheet 390 wide, 16 + 358 + 16 =
  // 390.
  separators_[1]->setFrame(Rect::make(kMargin, y, width + kMargin, 0.5));
  subjectLabel_->setFrame(Rect::make(kMargin, y, width, kRowHeight));
  y += kRowHeight;
  separators_[2]->setFrame(Rect::make(kMargin, y, width + kMargin, 0.5));
  y += kMargin / 2;
  // The width is fixed and the height practically unlimited, so this measures the whole wrapped
  // body.
  const double bodyHeight = bodyLabel_->sizeThatFits(Size{width, 1e6}).height;
  bodyLabel_->setFrame(Rect::make(kMargin, y, width, bodyHeight));
  y += bodyHeight + kMargin;
  attachmentsLabel_->setFrame(Rect::make(kMargin, y, width, kRowHeight));
}

}  // namespace platform
