#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>

namespace platform::charts {

/// One point of a chart: x and y in the caller's data units, and an object the caller may
/// attach to it (the app attaches the location point an entry stands for).
class ChartDataEntry {
 public:
  ChartDataEntry() = default;
  ChartDataEntry(double x, double y) : x(x), y(y) {}
  template <typename T>
  ChartDataEntry(double x, double y, std::shared_ptr<T> data) : x(x), y(y) {
    setData(std::move(data));
  }

  double x = 0;  // data units
  double y = 0;  // data units

  /// Attaches `data`, kept alive by the entry; null detaches.
  template <typename T>
  void setData(std::shared_ptr<T> data) {
    static_assert(!std::is_const_v<T>, "attach a mutable object; read it back as the same type");
    type_ = data ? &typeid(T) : nullptr;
    data_ = std::move(data);
  }
  /// The attached object when it was attached as a T; null otherwise.
  template <typename T>
  std::shared_ptr<T> data() const {
    if (type_ == nullptr || *type_ != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(data_);
  }
  bool hasData() const { return data_ != nullptr; }

  /// Same x, same y and the same attached object (by identity).
  bool operator==(const ChartDataEntry& other) const {
    return x == other.x && y == other.y && data_ == other.data_;
  }

 private:
  std::shared_ptr<void> data_;
  const std::type_info* type_ = nullptr;
};

}  // namespace platform::charts
