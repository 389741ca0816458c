#pragma once

// The About screen's rows: contact (support mail, the maker's other apps) and information
// (version, copyright, privacy policy, terms of use), each a CommonCell row.

#include <string>
#include <vector>

#include "app/kit/operator_data.hpp"

namespace korvane {

enum class AboutOption { emailSupport, ourApps, appVersion, copyright, privacyPolicy, termsOfUse };

/// Sizes of the About screen (points), by device family.
struct AboutLayout {
  double bottomContentInset = 34;
  double topSectionOffset = 24;       // header height of the contact section
  double defaultSectionsOffset = 34;  // header height of the information section
  double rowHeight = 44;

  static AboutLayout make(bool phone);
};

class AboutOperator final : public IOperator<AboutOption> {
 public:
  /// The maker's name shown in the copyright row.
  static constexpr const char* kCompanyName = "Orrashi";

  /// `versionText` is the version row's subtitle ("1.4 (27)"); rows are `rowHeight` high.
  AboutOperator(std::string versionText, double rowHeight);

  std::vector<OperatorData<AboutOption>> sections() const override;

 private:
  std::string versionText_;
  double rowHeight_;  // points
};

}  // namespace korvane
