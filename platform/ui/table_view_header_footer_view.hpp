#pragma once

// TableViewHeaderFooterView: a reusable section header or footer. It shows its text either
// through a content configuration (the modern way) or through its own text label (the older
// way); installing a configuration hides the label's text in favour of the configuration's.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/label.hpp"
#include "platform/ui/list_content_configuration.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class TableViewHeaderFooterView : public View {
 public:
  explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  /// The label of the older text API (made on first use).
  const std::shared_ptr<Label>& textLabel();
  /// Margins of the text label in the older API.
  DirectionalEdgeInsets textLabelMargins() const { return labelMargins_; }
  void setTextLabelMargins(const DirectionalEdgeInsets& margins);

  /// A fresh configuration in the style of a grouped table's header.
  ListContentConfiguration defaultContentConfiguration() const {
    return ListContentConfiguration::groupedHeader();
  }
  const std::optional<ListContentConfiguration>& contentConfiguration() const {
    return configuration_;
  }
  void setContentConfiguration(std::optional<ListContentConfiguration> configuration);

  virtual void prepareForReuse() {}
  void layoutSubviews() override;

 private:
  void attachContent();

  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  DirectionalEdgeInsets labelMargins_{0, 16, 0, 16};
  std::optional<ListContentConfiguration> configuration_;
};

}  // namespace platform
