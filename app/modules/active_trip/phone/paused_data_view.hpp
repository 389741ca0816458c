#pragma once

// PausedDataView: the summary inside the paused-trip sheet: the trip's name in an editable field
// and six values (time summary, distance, maximum speed, maximum altitude, average speed,
// average altitude), given as ready-made texts by the sheet. The name the user typed goes out
// through nameUpdatedBlock each time editing ends.
//
// States: showing <-> editing the name (editActionTapped or a tap on the field starts it;
// return, endEditing(true) from the sheet, or the field's own end stops it).
// Invariants:
//   1. Every end of an edit the user made (TextField::takeUserEdit: the field began editing
//      since it was last filled) calls nameUpdatedBlock once with the typed text (empty
//      included); an empty name shows the default name (the placeholder) as the field's text.
//      A field the user did not edit hands nothing on: the sheet ends editing whenever it
//      closes, also at launch before the field was ever filled, where an empty text would
//      rename the trip to its default title.
//   2. The time summary and distance take 38/18 points while their row is vertical and 28/14
//      while it is horizontal; the other four values always take 28/14.
//   3. The name field keeps the trip name's limit (TripNameLimit::allowsEdit).
//   4. The name field draws its text in the colour that reads on the sheet in each appearance
//      (editableTextColor).
//   5. The name row is laid out for the width the panel has at each layout, upright or turned:
//      the field takes the row but for the edit button (✎) at its end, so a long name ends "…"
//      and, while editing, scrolls to the caret within the row's width.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/data_view_cell.hpp"
#include "app/kit/xib_view.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/stack_view.hpp"
#include "platform/ui/text_field.hpp"

namespace korvane {

class PausedDataView : public XibView, public platform::TextFieldDelegate {
 public:
  static constexpr std::string_view kTypeName = "PausedDataView";
  /// Adds the nib to the app bundle's nibs (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerNib();
  static constexpr std::string_view kValueFont = "HelveticaNeueLTPro-Bd";
  /// The paused-trip sheet the panel lies on: dark in either appearance.
  static constexpr platform::Color kSheetColor{0.11, 0.11, 0.12, 1};

  /// The texts the panel shows.
  struct Model {
    std::string name;
    std::string placeholder;  // the default name
    std::string timeSummary;
    std::string distance;
    std::string maxSpeed;
    std::string maxAltitude;
    std::string avgSpeed;
    std::string avgAltitude;
    bool operator==(const Model&) const = default;
  };

  using XibView::XibView;
  /// The panel with its nib loaded and its titles set.
  static std::shared_ptr<PausedDataView> create(const platform::Rect& frame = {});
  std::string_view typeName() const override { return kTypeName; }

  // --- outlets (weak: the content view owns them) ---
  /// The name row: title, field and edit button.
  std::weak_ptr<platform::View> routeNameRow;
  std::weak_ptr<platform::Label> routeNameTitle;
  std::weak_ptr<platform::TextField> routeNameTextField;
  /// The ✎ at the name row's end; starts editing (editActionTapped).
  std::weak_ptr<platform::Button> editButton;
  std::weak_ptr<DataViewCell> timeSummaryCell;
  std::weak_ptr<DataViewCell> distanceCell;
  std::weak_ptr<DataViewCell> maxSpeedCell;
  std::weak_ptr<DataViewCell> maxAltitudeCell;
  std::weak_ptr<DataViewCell> avgSpeedCell;
  std::weak_ptr<DataViewCell> avgAltitudeCell;
  std::weak_ptr<platform::StackView> switchableAxisRow;
  std::vector<std::weak_ptr<platform::View>> infoRows;

  /// Called with the typed name when editing ends.
  std::function<void(const std::string&)> nameUpdatedBlock;

  /// Shows the texts, their sizes scaled to a screen whose longer side is `screenLongerSide`.
  void update(const Model& model, double screenLongerSide);
  /// Hides the last `count` rows of infoRows and shows the others.
  void hideLastRows(int count);
  /// Hands an edited name on (invariant 1), then resigns the field; true when nothing edits.
  bool endEditing(bool force);
  /// The edit button: the name field starts editing.
  void editActionTapped();

  // --- the name field's delegate ---
  bool shouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                              const std::string& replacement) override;
  bool shouldReturn(platform::TextField&) override;

  void awakeFromNib() override;
  void layoutSubviews() override;

 private:
  void setupTitles();
  /// The name row across `width` points (invariant 5).
  void layoutNameRow(double width);
  static void present(DataViewCell& cell, const std::string& text, double valueSize,
                      double unitSize, double screenLongerSide);
};

}  // namespace korvane
