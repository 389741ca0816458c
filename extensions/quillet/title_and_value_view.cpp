/*
 * Lays out one measured value as a title above a row of bold texts. The row is coloured as a whole
 * and not text by text, so the value and its units share one gradient.
 */
#include "extensions/quillet/title_and_value_view.hpp"

#include <vector>

#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

constexpr double kTitleAndValueSpacing = 4;

View boldText(const TitleAndValueModel::Label& label) {
  return Text(label.value).font(Font::custom("SFProDisplay-Bold", label.fontSize));
}

}  // namespace

View TitleAndValueView(const TitleAndValueModel& model) {
  std::vector<View> row{boldText(model.value)};
  // Absent units add no element, so the value stands alone without a trailing gap.
  if (model.units) row.push_back(boldText(*model.units));
  const View valueRow =
      HStack(VerticalAlignment::lastTextBaseline, kTitleAndValueSpacing, std::move(row));
  // The row is used twice: it gives the gradient its size, then serves as the mask that cuts the
  // gradient to the letters. Without the mask the gradient would fill the row's whole rectangle.
  const View paintedRow = model.isEnabled
                              ? valueRow
                                    .overlay(LinearGradient({QuilletColor::blueGradientTop(),
                                                             QuilletColor::blueGradientBottom()},
                                                            UnitPoint::top(), UnitPoint::bottom()))
                                    .mask(valueRow)
                              : valueRow.foregroundColor(QuilletColor::lightGray());
  const View title = Text(model.title.value)
                         .font(Font::custom("SFProDisplay-Medium", model.title.fontSize))
                         .foregroundColor(QuilletColor::darkGray());
  return VStack(HorizontalAlignment::leading, kTitleAndValueSpacing, {title, paintedRow});
}

}  // namespace quillet
