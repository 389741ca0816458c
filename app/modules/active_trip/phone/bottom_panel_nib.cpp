// The nib "BottomPanel": the panel's content view and the outlets it connects on its owner.

#include <memory>

#include "app/kit/double_outline_button.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/modules/active_trip/phone/bottom_panel.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

// The bands stack without gaps: the strip takes 0 to 36, the start panel 36 to 104 and the tab bar
// 104 to 153. Changing the height of one band means moving the bands below it and correcting
// kNibHeight.
constexpr double kNibWidth = 390;   // points, the phone the nib is drawn for
constexpr double kNibHeight = 153;  // points: picker strip, start panel, tab bar
constexpr Color kBackground{0.11, 0.11, 0.12, 1};
constexpr Color kSeparator{0.24, 0.24, 0.26, 1};

// x and width are in the tab bar's coordinates, and the height of 49 fills that bar. No title is
// set here. The tabs share one action, so the selector alone does not tell which of them was
// pressed.
std::shared_ptr<platform::Button> makeTabButton(BottomPanel& owner, double x, double width) {
  auto button = std::make_shared<platform::Button>(Rect::make(x, 0, width, 49));
  button->setTitleColor(Color::gray(0.55), platform::ControlState::normal);
  button->setTitleColor(Color::white(), platform::ControlState::selected);
  button->titleLabel()->setFont(appFont("SFProDisplay-Medium", 12));
  button->addTarget(owner, &BottomPanel::barButtonPressed, platform::ControlEvent::touchUpInside,
                    "barButtonPressed:");
  return button;
}

// Creates the views from top to bottom, points the controls' actions at the owner and fills the
// owner's outlets last, once the tree is complete. Only the content view is returned; the other
// views stay in the tree as its direct or indirect subviews after the local pointers go.
std::vector<std::shared_ptr<platform::View>> buildBottomPanel(const platform::NibOwner& nibOwner) {
  auto& owner = nibOwner.as<BottomPanel>();
  auto content = platform::View::create(Rect::make(0, 0, kNibWidth, kNibHeight));
  content->setBackgroundColor(kBackground);

  auto selector = platform::View::create(Rect::make(0, 0, kNibWidth, 36));
  // Without clipping, anything taller than 36 points placed in the strip would draw over the start
  // panel.
  selector->setClipsToBounds(true);
  content->addSubview(selector);

  auto start = platform::View::create(Rect::make(0, 36, kNibWidth, 68));
  content->addSubview(start);
  // The button is centred in the 68-point panel, 12 + 44 + 12. It ends at x = 166, which leaves 16
  // points before the time holder at 182.
  auto startButton = DoubleOutlineButton::create(Rect::make(16, 12, 150, 44));
  startButton->setCornerRadius(10);
  startButton->setBackColor(Color::gray(0.3));
  startButton->setTitleColor(Color::white(), platform::ControlState::normal);
  startButton->titleLabel()->setFont(appFont("SFProDisplay-Medium", 17));
  startButton->addTarget(owner, &BottomPanel::suspendResumeButtonAction,
                         platform::ControlEvent::touchUpInside, "suspendResumeButtonAction:");
  start->addSubview(startButton);
  // 390 - 198 gives a width of 192, so the holder ends at 374 and keeps the same 16-point margin
  // on the right that the button has on the left.
  auto timeHolder = platform::View::create(Rect::make(182, 0, kNibWidth - 198, 68));
  start->addSubview(timeHolder);
  // The info label and the stack below both take the holder's full bounds, so they overlap, with
  // the stack in front because it is added later.
  auto info = std::make_shared<platform::Label>(timeHolder->bounds());
  info->setNumberOfLines(2);
  info->setTextColor(Color::gray(0.6));
  info->setFont(appFont("SFProDisplay-Regular", 13));
  info->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                            platform::AutoresizingMask::flexibleHeight);
  timeHolder->addSubview(info);
  auto stack = std::make_shared<platform::StackView>(timeHolder->bounds());
  stack->setAxis(platform::LayoutAxis::vertical);
  stack->setAlignment(platform::StackView::Alignment::trailing);
  auto timeTitle = std::make_shared<platform::Label>();
  timeTitle->setTextColor(Color::gray(0.6));
  timeTitle->setFont(appFont("SFProDisplay-Regular", 12));
  timeTitle->setTextAlignment(platform::TextAlignment::right);
  auto time = std::make_shared<platform::Label>();
  time->setTextColor(Color::white());
  time->setNumberOfLines(0);
  time->setTextAlignment(platform::TextAlignment::right);
  // An hour or more in a long-worded locale ("1 Std., 6 Min. und 3 Sek.") shrinks to the row.
  time->setAdjustsFontSizeToFitWidth(true);
  stack->addArrangedSubview(timeTitle);
  stack->addArrangedSubview(time);
  timeHolder->addSubview(stack);

  auto tabbar = platform::View::create(Rect::make(0, 104, kNibWidth, 49));
  content->addSubview(tabbar);
  // 390 / 3 is 130, which puts the buttons at x = 0, 130 and 260.
  const double third = kNibWidth / 3;
  auto tripLog = makeTabButton(owner, 0, third);
  auto trip = makeTabButton(owner, third, third);
  auto settings = makeTabButton(owner, 2 * third, third);
  for (const auto& b : {tripLog, trip, settings}) {
    // With the width and both side margins flexible, a change in the bar's width is shared in
    // proportion, so each button keeps its third.
    b->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                           platform::AutoresizingMask::flexibleLeftMargin |
                           platform::AutoresizingMask::flexibleRightMargin);
    tabbar->addSubview(b);
  }
  auto separator = platform::View::create(Rect::make(0, 0, kNibWidth, 0.5));
  separator->setBackgroundColor(kSeparator);
  separator->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth);
  // Added after the buttons, so the hairline is drawn over their top edge.
  tabbar->addSubview(separator);
  for (const auto& v : {selector, start, tabbar}) {
    v->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth);
  }
  // The holder follows the start panel's height (taller in landscape, where the time turns).
  timeHolder->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                  platform::AutoresizingMask::flexibleHeight);

  // Nothing connects outlets by name here: a view the panel needs must be assigned by hand in this
  // block.
  owner.tripLogTabButton = tripLog;
  owner.tripTabButton = trip;
  owner.settingsTabButton = settings;
  owner.startButton = startButton;
  owner.selectorContainer = selector;
  owner.startPanel = start;
  owner.tabBarSeparatorView = separator;
  owner.tabbarView = tabbar;
  owner.startInfoLabel = info;
  owner.routeInfo = stack;
  owner.allTimeTitleLabel = timeTitle;
  owner.allTimeLabel = time;
  // The two constraints the panel's layout reads: the start panel's height and the bottom inset.
  auto height = start->heightAnchor().constraint(68.0);
  // The constant 68 repeats the height in the start panel's frame above; the two have to change
  // together.
  height->setActive(true);
  auto bottomInset = tabbar->bottomAnchor().constraint(content->bottomAnchor(), 0);
  bottomInset->setActive(true);
  // The owner receives the same constraint objects that were activated, so changing a constant
  // there acts on this layout.
  owner.startPanelHeight = height;
  owner.bottomConstraint = bottomInset;
  return {content};
}

}  // namespace

void BottomPanel::registerNib() {
  // Hands over the builder itself, not a built view, so it can make a new tree for whichever owner
  // it is given.
  platform::NibRegistry::main().add(std::string(BottomPanel::typeName), buildBottomPanel);
}

}  // namespace korvane
