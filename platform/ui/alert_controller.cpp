/*
 * Builds and places an alert or action sheet and carries out the chosen action. cardSize() adds up
 * the heights of texts, fields and actions, and loadView() lays the same rows out in the same
 * order, so the two must change together. placeIn() then centres the card, puts it at the bottom
 * edge or hands it to a popover backdrop. Button taps and direct callers both go through answer(),
 * which dismisses first and runs the action's handler afterwards. Fields and actions have to be
 * added before the view loads to appear in it.
 */
#include "platform/ui/alert_controller.hpp"

#include <algorithm>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/popover_placement.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

constexpr double kPadding = 16;      // points around the texts
constexpr double kFieldHeight = 30;  // points per text field row
constexpr double kSheetMargin = 8;   // points between a phone's sheet and the screen edges
constexpr double kTitleSize = 17;    // points
constexpr double kMessageSize = 13;  // points
// The action colours are the same in both appearances, unlike the card, text and separator colours
// below.
const Color kActionBlue = Color{0, 0.478, 1, 1};
const Color kDestructiveRed = Color{1, 0.231, 0.188, 1};
// The card and its texts follow the appearance: a light card in a dark app would glare.
constexpr DynamicColor kCardColor{Color{0.97, 0.97, 0.97, 1}, Color{0.24, 0.24, 0.25, 1}};
constexpr DynamicColor kTextColor{Color{0, 0, 0, 1}, Color{1, 1, 1, 1}};
constexpr DynamicColor kSeparatorColor{Color{0, 0, 0, 0.2}, Color{1, 1, 1, 0.2}};

// Shared by the card's corners and the popover outline behind it, so that the two edges coincide.
constexpr double kCardRadius = 13;  // points

// A tablet's action sheet: the card on a popover's body, with the arrow towards its anchor and
// a shadow that lifts it off the screen.
class PopoverBackdrop final : public View {
 public:
  explicit PopoverBackdrop(DynamicColor fill) : fill_(fill) { castPopoverShadow(*layer()); }

  /// The body and the arrow (own coordinates).
  void setOutline(const Rect& body, std::optional<PopoverArrowDirection> arrow, Point tip) {
    body_ = body;
    arrow_ = arrow;
    tip_ = tip;
    setNeedsDisplay();
  }

  void draw(GraphicsContext& context, const Rect&) override {
    // The colour is resolved at each draw, so it follows the current appearance. The card on top
    // uses the same dynamic colour, which makes the arrow look like part of it.
    context.fill(popoverOutline(body_, kCardRadius, arrow_, tip_),
                 traitCollection().resolve(fill_));
  }

 private:
  DynamicColor fill_;
  Rect body_;
  std::optional<PopoverArrowDirection> arrow_;
  Point tip_;
};

// Height of the text wrapped to `width`. Missing and empty texts both give 0, which callers use to
// leave out the label and the padding.
double textHeight(const std::optional<std::string>& text, const Font& font, double width) {
  if (!text || text->empty()) return 0;
  TextAttributes attributes;
  attributes.font = font;
  return measureText(AttributedString(*text, attributes), width).height;
}

}  // namespace

std::shared_ptr<AlertAction> AlertAction::create(std::string title, AlertActionStyle style,
                                                 Handler handler) {
  return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

void AlertAction::perform() {
  if (handler_) handler_(*this);
}

std::shared_ptr<AlertController> AlertController::create(std::optional<std::string> title,
                                                         std::optional<std::string> message,
                                                         AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message, AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
  if (alertTitle_) setTitle(*alertTitle_);
  setModalPresentationStyle(style_ == AlertControllerStyle::actionSheet
                                ? ModalPresentationStyle::popover
                                : ModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
  // A null action is ignored, so the other methods can dereference every entry of actions_.
  if (!action) return;
  // The list is searched just when the new action is itself a cancel action; other styles may
  // repeat freely.
  if (action->style() == AlertActionStyle::cancel &&
      std::any_of(actions_.begin(), actions_.end(),
                  [](const auto& a) { return a->style() == AlertActionStyle::cancel; })) {
    fatalError("AlertController can only have one action with the cancel style");
  }
  actions_.push_back(action);
}

std::vector<std::string> AlertController::actionTitles() const {
  std::vector<std::string> titles;
  for (const auto& action : actions_) titles.push_back(action->title());
  return titles;
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
  if (style_ != AlertControllerStyle::alert) {
    fatalError("Text fields can only be added to an alert controller of the alert style");
  }
  // The starting width is 270 - 2 * 16 = 238 points; loadView() sets the final frame when it lays
  // out the rows.
  auto field = std::make_shared<TextField>(Rect::make(0, 0, alertWidth - 2 * kPadding, 24));
  field->setBorderStyle(TextBorderStyle::roundedRect);
  field->setFont(Font::fallback(kMessageSize));
  // Called after the defaults, so it can override the border and font, and before the field joins
  // textFields_.
  if (configure) configure(*field);
  textFields_.push_back(std::move(field));
}

bool AlertController::answer(std::string_view title, bool animated) {
  assertMainThread();
  // Disabled actions are passed over: if two share a title and the first is disabled, the second
  // is chosen.
  auto it = std::find_if(actions_.begin(), actions_.end(),
                         [&](const auto& a) { return a->isEnabled() && a->title() == title; });
  if (it == actions_.end()) return false;
  // Dismissing may drop the last outside reference; this one keeps the controller alive until the
  // handler has returned.
  auto keep = shared_from_this();
  // Copies the pointer, because a handler that adds actions could invalidate the iterator and the
  // action must outlive its own handler.
  auto action = *it;
  // The fields are asked to give up first responder while the controller is still presented,
  // before the dismissal starts.
  for (auto& field : textFields_) field->resignFirstResponder();
  // A controller that was never presented skips the dismissal, yet its action still runs.
  if (presentingViewController()) dismiss(animated);
  action->perform();
  return true;
}

// Size of the card without any popover arrow. An alert with a title 20 high, a message 16 high and
// two actions is 20 + 16 + 32 + 88 = 156 points high and 270 wide.
Size AlertController::cardSize() const {
  const bool sheet = style_ == AlertControllerStyle::actionSheet;
  double width = alertWidth;
  if (sheet) {
    if (showsAsPopover()) {
      width = sheetPopoverWidth;
    } else {
      // A phone's sheet spans the presenter minus a margin on both sides; without a presenter a
      // width of 375 is assumed, giving 375 - 16 = 359.
      width = presenterArea().value_or(Rect::make(0, 0, 375, 0)).width() - 2 * kSheetMargin;
    }
  }
  const double textWidth = width - 2 * kPadding;
  double height = 0;
  const double titleHeight = textHeight(alertTitle_, Font::fallback(kTitleSize), textWidth);
  const double messageHeight = textHeight(message_, Font::fallback(kMessageSize), textWidth);
  // One padding goes above the texts and one below, none between title and message. Without texts
  // there is no padding and the first row starts at the card's top edge.
  if (titleHeight + messageHeight > 0) height += titleHeight + messageHeight + 2 * kPadding;
  height += static_cast<double>(textFields_.size()) * kFieldHeight;
  height += static_cast<double>(actions_.size()) * actionHeight;
  return Size{width, height};
}

Size AlertController::preferredContentSize() const {
  // The popover's content size is the card itself; other presentations keep the base class's
  // answer.
  if (showsAsPopover()) return cardSize();
  return ViewController::preferredContentSize();
}

void AlertController::loadView() {
  const Size size = cardSize();
  const bool popover = showsAsPopover();
  card_ = std::make_shared<View>(Rect::make(0, 0, size.width, size.height));
  card_->setBackgroundColor(kCardColor);
  card_->layer()->setCornerRadius(kCardRadius);
  // Clipping keeps the square corners of the buttons and separators inside the rounded card.
  card_->setClipsToBounds(true);

  const double textWidth = size.width - 2 * kPadding;
  // y is the top of the next row. With a title of 20 and a message of 16, the title is at 16, the
  // message at 36 and two actions at 68 and 112, ending at 156 as cardSize() computed. A row that
  // advances y differently from cardSize() would leave a gap or be clipped.
  double y = 0;
  const double titleHeight = textHeight(alertTitle_, Font::fallback(kTitleSize), textWidth);
  const double messageHeight = textHeight(message_, Font::fallback(kMessageSize), textWidth);
  if (titleHeight + messageHeight > 0) {
    y = kPadding;
    // Captures y by reference, so each label moves the following one down by its own height.
    const auto addLabel = [&](const std::string& text, double fontSize, double height) {
      auto label = std::make_shared<Label>(Rect::make(kPadding, y, textWidth, height));
      label->setFont(Font::fallback(fontSize));
      label->setNumberOfLines(0);
      label->setTextAlignment(TextAlignment::center);
      label->setTextColor(kTextColor);
      label->setText(text);
      card_->addSubview(label);
      y += height;
    };
    if (titleHeight > 0) addLabel(*alertTitle_, kTitleSize, titleHeight);
    if (messageHeight > 0) addLabel(*message_, kMessageSize, messageHeight);
    y += kPadding;
  }
  for (const auto& field : textFields_) {
    // The field is 24 points high in a row of 30, with 3 points free above and below.
    field->setFrame(Rect::make(kPadding, y + 3, textWidth, kFieldHeight - 6));
    card_->addSubview(field);
    y += kFieldHeight;
  }
  // The controller owns the card, the card its buttons and the buttons these handlers; a strong
  // pointer here would close the cycle and leak them all.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  for (const auto& action : actions_) {
    auto button = std::make_shared<Button>(Rect::make(0, y, size.width, actionHeight));
    button->setTitle(action->title());
    button->setTitleColor(action->style() == AlertActionStyle::destructive ? kDestructiveRed
                                                                           : kActionBlue);
    button->titleLabel()->setFont(Font::fallback(kTitleSize));
    button->setEnabled(action->isEnabled());
    // The handler keeps a copy of the title and goes through answer(), so a tap follows the same
    // path as a direct call, including the check that the action is enabled.
    const std::string title = action->title();
    button->addAction(
        [weakSelf, title](Control&) {
          if (auto self = std::static_pointer_cast<AlertController>(weakSelf.lock())) {
            self->answer(title);
          }
        },
        ControlEvent::touchUpInside);
    // A hairline at the row's top edge; it is added after the button so that it is drawn over it.
    auto line = std::make_shared<View>(Rect::make(0, y, size.width, 0.5));
    line->setBackgroundColor(kSeparatorColor);
    card_->addSubview(button);
    card_->addSubview(line);
    y += actionHeight;
  }

  if (popover) {
    // placeIn() relies on this exact root type whenever showsAsPopover() is true.
    auto backdrop = std::make_shared<PopoverBackdrop>(kCardColor);
    backdrop->addSubview(card_);
    setView(backdrop);
    return;
  }
  // The dimming view covers the presenter's area, or just the card when there is no presenter. The
  // card stays at the origin until placeIn() moves it.
  auto dim = std::make_shared<View>(presenterArea().value_or(card_->frame()));
  dim->setBackgroundColor(Color::black().withAlpha(0.4));
  dim->addSubview(card_);
  setView(dim);
}

void AlertController::placeIn(const Rect& area) {
  auto root = viewIfLoaded();
  if (showsAsPopover()) {
    const PopoverPlacement placement =
        placePopover(popoverPresentationController(), cardSize(),
                     root->window() != nullptr ? popoverArea(*root->window()) : area);
    const Rect frame = placement.frame();
    root->setFrame(frame);
    // Body and arrow tip are converted to the backdrop's own coordinates: a body at (100, 212) in
    // a frame at (100, 200) lands at (0, 12).
    const Rect body = placement.body.offsetBy(-frame.minX(), -frame.minY());
    card_->setFrame(body);
    // The unchecked cast holds because loadView() made the root a PopoverBackdrop under the same
    // condition; showsAsPopover() must not change between loading and placing.
    static_cast<PopoverBackdrop&>(*root).setOutline(
        body, placement.arrow,
        Point{placement.arrowTip.x - frame.minX(), placement.arrowTip.y - frame.minY()});
    return;
  }
  // The size is the one fixed at loading, so the card still matches the rows laid out in it.
  const Size size = card_->frame().size;
  if (style_ == AlertControllerStyle::alert) {
    // Centres the card: one of 270 by 156 in an area of 375 by 667 at the origin goes to (52.5,
    // 255.5).
    card_->setFrame(Rect::make(area.midX() - size.width / 2, area.midY() - size.height / 2,
                               size.width, size.height));
  } else {
    const double bottom = root->safeAreaInsets().bottom;
    // Leaves the margin above the bottom safe area: in a height of 812 with an inset of 34, a card
    // 200 high starts at 812 - 34 - 8 - 200 = 570.
    card_->setFrame(Rect::make(kSheetMargin, area.height() - bottom - kSheetMargin - size.height,
                               size.width, size.height));
  }
}

}  // namespace platform
