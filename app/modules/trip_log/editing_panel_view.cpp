/*
 * Builds the two-button bar from a nib registered in code and passes its taps on to a weakly held
 * delegate. registerNib() has to run before create(), because loadNib() looks the nib up by name
 * and stops the app when it yields no view. Instantiating fills the panel's own outlets; loadNib()
 * then sets the titles and stores the side margin in two constraints. layoutSubviews() reads those
 * constants back and places both buttons by frame.
 */
#include "app/modules/trip_log/editing_panel_view.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "platform/ui/control.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr double kPanelPhoneMargin = 16;   // points, each side
constexpr double kPanelTabletMargin = 20;  // points, each side
constexpr double kPanelButtonGap = 12;     // points between the two buttons

// The given colour applies to the enabled title only; both buttons share one grey when disabled,
// so a disabled delete button loses its red.
std::shared_ptr<platform::Button> makePanelButton(platform::Color color) {
  auto button = std::make_shared<platform::Button>();
  button->setTitleColor(color);
  button->setTitleColor(platform::Color::gray(0.4), platform::ControlState::disabled);
  button->titleLabel()->setFont(appFont("SFProDisplay-Medium", 17));
  return button;
}

// The nib: a dark bar holding the two buttons; the owner takes the outlets and the actions.
void addEditingPanelNib() {
  // The closure runs anew for each instantiation, so two panels never share a content view or
  // buttons.
  platform::NibRegistry::main().add(
      std::string(EditingPanelView::nibName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<EditingPanelView>();
        auto content = platform::View::create(Rect::make(0, 0, 390, 49));
        content->setBackgroundColor(platform::Color::rgb(28, 28, 30));
        auto exportButton = makePanelButton(platform::Color::white());
        auto deleteButton = makePanelButton(platform::Color::rgb(255, 69, 58));
        exportButton->setAccessibilityIdentifier("tripLog.export");
        deleteButton->setAccessibilityIdentifier("tripLog.delete");
        exportButton->addTarget(owner, &EditingPanelView::exportButtonTapped,
                                platform::ControlEvent::touchUpInside, "exportButtonTapped:");
        deleteButton->addTarget(owner, &EditingPanelView::deleteButtonTapped,
                                platform::ControlEvent::touchUpInside, "deleteButtonTapped:");
        content->addSubview(exportButton);
        content->addSubview(deleteButton);
        owner.exportButton = exportButton;
        owner.deleteButton = deleteButton;
        // The order matters: layoutSubviews() takes the first constant as the left margin and the
        // second as the right. The zeros stand only until loadNib() sets the margin for the idiom.
        owner.horizontalConstraints = {exportButton->leadingAnchor().constraint(0.0),
                                       deleteButton->trailingAnchor().constraint(0.0)};
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

void EditingPanelView::registerNib() {
  addEditingPanelNib();
}

std::shared_ptr<EditingPanelView> EditingPanelView::create(platform::UserInterfaceIdiom idiom) {
  auto panel = std::make_shared<EditingPanelView>();
  panel->loadNib(idiom);
  return panel;
}

void EditingPanelView::loadNib(platform::UserInterfaceIdiom idiom) {
  // Passing the panel as the owner lets the nib's closure fill its outlets, which the title and
  // margin steps below depend on.
  const auto views = platform::Nib(std::string(nibName)).instantiate(*this);
  if (views.empty()) platform::fatalError("The nib EditingPanelView has no view");
  contentView = views.front();
  contentView->setFrame(bounds());
  contentView->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                   platform::AutoresizingMask::flexibleHeight);
  addSubview(contentView);
  platform::requireOutlet(exportButton, "exportButton")
      .setTitle(localized(LocalizationKey::actionExport));
  platform::requireOutlet(deleteButton, "deleteButton")
      .setTitle(localized(LocalizationKey::actionDelete));
  // Every idiom other than the phone gets the tablet margin.
  const double margin =
      idiom == platform::UserInterfaceIdiom::phone ? kPanelPhoneMargin : kPanelTabletMargin;
  for (const auto& constraint : horizontalConstraints) constraint->setConstant(margin);
}

void EditingPanelView::exportButtonTapped() {
  // The local pointer keeps the delegate alive until the call returns, even if its other owners
  // let go of it meanwhile.
  if (auto target = delegate()) target->exportSelected();
}

void EditingPanelView::deleteButtonTapped() {
  if (auto target = delegate()) target->removeSelected();
}

void EditingPanelView::layoutSubviews() {
  View::layoutSubviews();
  // A layout pass before loadNib() has set contentView has no buttons to place either.
  if (!contentView) return;
  contentView->setFrame(bounds());
  const double leading =
      horizontalConstraints.empty() ? 0 : horizontalConstraints.front()->constant();
  const double trailing =
      horizontalConstraints.size() < 2 ? 0 : horizontalConstraints[1]->constant();
  const Rect b = contentView->bounds();
  // The buttons share equally what the margins and the gap leave. At 390 points with margins of
  // 16, each is (390 - 16 - 16 - 12) / 2 = 173 wide: export spans 16 to 189, delete 201 to 374.
  const double width = (b.width() - leading - trailing - kPanelButtonGap) / 2;
  exportButton->setFrame(Rect::make(leading, 0, width, b.height()));
  deleteButton->setFrame(Rect::make(leading + width + kPanelButtonGap, 0, width, b.height()));
}

}  // namespace korvane
