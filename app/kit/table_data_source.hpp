#pragma once

// TableDataSource: drives a table from sections of option rows built by an operator.
//
// Invariants:
//   1. It is the table's data source and delegate from creation; the table holds it weakly and
//      it holds the table weakly, so the owning screen keeps it (and, through it, the operator).
//   2. `data` changes only through reload() (rebuild from the operator, then reload the table)
//      or a direct setData(), which shows nothing new until the table is reloaded.
//   3. An index outside `data` is a wiring fault and stops the program.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/operator_data.hpp"
#include "app/kit/table_view_dequeue.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

template <typename Item>
class TableDataSource : public platform::TableViewDataSource,
                        public platform::TableViewDelegate,
                        public IDataSource,
                        public std::enable_shared_from_this<TableDataSource<Item>> {
 protected:
  struct Passkey {};  // construction goes through create(), which installs the source

 public:
  using SectionBuilder = std::function<std::vector<OperatorData<Item>>()>;

  /// Installs a new data source on `table` and fills it from `op` (kept alive by the source); its
  /// rows take the sizes of the device family `idiom`.
  template <typename DataSource = TableDataSource>
  static std::shared_ptr<DataSource> create(const std::shared_ptr<platform::TableView>& table,
                                            std::shared_ptr<IOperator<Item>> op,
                                            double topSectionOffset, double defaultSectionsOffset,
                                            platform::UserInterfaceIdiom idiom) {
    auto source = std::make_shared<DataSource>(
        Passkey{}, table, [op] { return op->sections(); },
        TableDataSourceConfig{topSectionOffset, defaultSectionsOffset}, idiom);
    table->setDataSource(source);
    table->setTableDelegate(source);
    source->data_ = source->assembleData_();
    source->reloadData_();
    return source;
  }

  TableDataSource(Passkey, const std::shared_ptr<platform::TableView>& table,
                  SectionBuilder assemble, TableDataSourceConfig config,
                  platform::UserInterfaceIdiom idiom)
      : config_(config), idiom_(idiom), assembleData_(std::move(assemble)) {
    std::weak_ptr<platform::TableView> weakTable = table;
    reloadData_ = [weakTable] {
      if (auto t = weakTable.lock()) t->reloadData();
    };
  }

  const TableDataSourceConfig& config() const { return config_; }
  const std::vector<OperatorData<Item>>& data() const { return data_; }
  void setData(std::vector<OperatorData<Item>> data) { data_ = std::move(data); }
  void setOnOptionSelected(std::function<void(const Item&)> handler) {
    onOptionSelected_ = std::move(handler);
  }

  void reload() override {
    data_ = assembleData_();
    reloadData_();
  }

  // --- the table's data source ---
  std::size_t numberOfSections(platform::TableView&) override { return data_.size(); }
  std::size_t numberOfRows(platform::TableView&, std::size_t section) override {
    return sectionAt(section).rows.size();
  }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override {
    const auto& configurator = rowAt(path).configurator;
    auto cell = dequeueCell(table, configurator->reuseInfo());
    configurator->configure(*cell);
    return cell;
  }

  // --- the table's delegate ---
  double heightForHeader(platform::TableView& table, std::size_t section) override {
    const auto& header = sectionAt(section).header;
    if (header) return header->size(table.bounds().size, idiom_).height;
    return section == 0 ? config_.topSectionOffset : config_.defaultSectionsOffset;
  }
  std::shared_ptr<platform::View> viewForHeader(platform::TableView& table,
                                                std::size_t section) override {
    const auto& header = sectionAt(section).header;
    if (!header) {
      auto plain = platform::View::create();
      plain->setBackgroundColor(platform::Color::clear());
      return plain;
    }
    auto view = dequeueHeaderFooter(table, header->reuseInfo());
    header->configure(*view);
    return view;
  }
  double heightForRow(platform::TableView& table, const platform::IndexPath& path) override {
    return rowAt(path).configurator->size(table.bounds().size, idiom_).height;
  }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override {
    if (onOptionSelected_) onOptionSelected_(rowAt(path).item);
    // The visible cell loses its highlight; the table's own record of the row stays.
    if (auto cell = table.cellForRow(path)) cell->setSelected(false, false);
  }

  /// Hands `item` to the selection handler, when one is set (subclasses' cell callbacks).
  void passOption(const Item& item) const {
    if (onOptionSelected_) onOptionSelected_(item);
  }

 protected:
  const OperatorData<Item>& sectionAt(std::size_t section) const {
    if (section >= data_.size()) platform::fatalError("A table section outside the data source");
    return data_[section];
  }
  const typename OperatorData<Item>::Row& rowAt(const platform::IndexPath& path) const {
    const auto& rows = sectionAt(path.section).rows;
    if (path.row >= rows.size()) platform::fatalError("A table row outside the data source");
    return rows[path.row];
  }

 private:
  TableDataSourceConfig config_;
  platform::UserInterfaceIdiom idiom_;
  std::vector<OperatorData<Item>> data_;
  SectionBuilder assembleData_;
  std::function<void()> reloadData_;
  std::function<void(const Item&)> onOptionSelected_;
};

}  // namespace korvane
