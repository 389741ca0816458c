#pragma once

// CollectionReusableView and CollectionViewCell: the views a collection dequeues. A cell keeps
// its content in contentView(), which always fills it; selection and highlight are flags that
// the collection sets and subclasses may show.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.hpp"

namespace platform {

class CollectionReusableView : public View {
 public:
  using View::View;
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  virtual void prepareForReuse() {}

 private:
  std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
 public:
  CollectionViewCell();

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::vector<std::shared_ptr<View>> nibChildren() const override;
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<View> contentView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace platform
