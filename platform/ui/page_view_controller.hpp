#pragma once

// PageViewController: shows one page (a child controller) at a time and moves to the
// neighbouring pages its data source supplies.
//
// Invariants:
//   1. The shown page is the only child and its view fills the controller's view.
//   2. A swipe asks the data source for the neighbour; none means the swipe does nothing. A
//      swipe tells the delegate willTransition before and didFinishAnimating after; pages set
//      from code tell no one, as on the phone platform.
//   3. An animated change is recorded as one animation; its completion runs when it ends (at
//      once, on the next turn of the run loop, when not animated).

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.hpp"

namespace platform {

class PageViewController;

enum class PageTransitionStyle { pageCurl, scroll };
enum class PageNavigationOrientation { horizontal, vertical };
enum class PageNavigationDirection { forward, reverse };

class PageViewControllerDataSource {
 public:
  virtual ~PageViewControllerDataSource() = default;
  virtual std::shared_ptr<ViewController> pageBefore(PageViewController&, ViewController&) = 0;
  virtual std::shared_ptr<ViewController> pageAfter(PageViewController&, ViewController&) = 0;
};

class PageViewControllerDelegate {
 public:
  virtual ~PageViewControllerDelegate() = default;
  virtual void willTransition(PageViewController&,
                              const std::vector<std::shared_ptr<ViewController>>& pending) {}
  virtual void didFinishAnimating(PageViewController&, bool finished,
                                  const std::vector<std::shared_ptr<ViewController>>& previous,
                                  bool completed) {}
};

class PageViewController : public ViewController {
 public:
  static constexpr double transitionDuration = 0.3;  // seconds, as recorded

  explicit PageViewController(
      PageTransitionStyle style = PageTransitionStyle::scroll,
      PageNavigationOrientation orientation = PageNavigationOrientation::horizontal,
      double interPageSpacing = 0);

  PageTransitionStyle transitionStyle() const { return style_; }
  PageNavigationOrientation navigationOrientation() const { return orientation_; }
  double interPageSpacing() const { return spacing_; }  // points

  /// The shown pages (one, or none before the first set).
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> pages,
                          PageNavigationDirection direction, bool animated,
                          std::function<void(bool finished)> completion = {});

  std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PageViewControllerDataSource> source) {
    dataSource_ = std::move(source);
  }
  std::shared_ptr<PageViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// A completed swipe to the next (forward) or previous page; false when there is none.
  bool swipe(PageNavigationDirection direction);

  void loadView() override;

 private:
  void show(const std::vector<std::shared_ptr<ViewController>>& previous);

  PageTransitionStyle style_;
  PageNavigationOrientation orientation_;
  double spacing_;  // points
  std::vector<std::shared_ptr<ViewController>> pages_;
  std::weak_ptr<PageViewControllerDataSource> dataSource_;
  std::weak_ptr<PageViewControllerDelegate> delegate_;
};

}  // namespace platform
