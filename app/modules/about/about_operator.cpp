/*
 * Builds the rows of the About table as data, pairing each option with a configurator that fills a
 * CommonCell. sections() assembles everything anew on each call from the version text and row
 * height given at construction, and looks up the localized titles again.
 */
#include "app/modules/about/about_operator.hpp"

#include "app/kit/common_cell.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/view_configurator.hpp"

namespace korvane {

AboutLayout AboutLayout::make(bool phone) {
  // Values follow the field order: bottom inset, first header, second header, row height. A phone
  // gets a 24-point first header and 44-point rows; other devices get 10 and 60.
  return phone ? AboutLayout{34, 24, 34, 44} : AboutLayout{34, 10, 30, 60};
}

AboutOperator::AboutOperator(std::string versionText, double rowHeight)
    : versionText_(std::move(versionText)), rowHeight_(rowHeight) {}

std::vector<OperatorData<AboutOption>> AboutOperator::sections() const {
  auto row = [this](AboutOption option) {
    CommonCellData data;
    data.height = rowHeight_;
    // Each option has its own case and there is no default, so an option added to the enum also
    // needs a case here, or its row has no title.
    switch (option) {
      case AboutOption::emailSupport:
        data.title = localized(LocalizationKey::aboutEmailSupport);
        data.imageKey = ImageKeys::icEmail;
        break;
      case AboutOption::ourApps:
        data.title = localized(LocalizationKey::aboutOurApps);
        data.imageKey = ImageKeys::icOurApps;
        break;
      case AboutOption::appVersion:
        data.title = localized(LocalizationKey::aboutVersion);
        data.subtitle = versionText_;
        break;
      case AboutOption::copyright:
        data.title = localized(LocalizationKey::aboutCopyright);
        data.subtitle = kCompanyName;
        break;
      case AboutOption::privacyPolicy:
        data.title = localized(LocalizationKey::aboutPrivacyPolicy);
        break;
      case AboutOption::termsOfUse:
        data.title = localized(LocalizationKey::commonTerms);
        break;
    }
    // The informational rows neither lead anywhere nor highlight.
    const bool actionable = option != AboutOption::appVersion && option != AboutOption::copyright;
    data.isArrowShown = actionable;
    data.isSelectable = actionable;
    return
        typename OperatorData<AboutOption>::Row{option, ViewConfigurator<CommonCell>::create(data)};
  };
  auto section = [&](std::initializer_list<AboutOption> options) {
    OperatorData<AboutOption> data;
    for (const AboutOption option : options) data.rows.push_back(row(option));
    return data;
  };
  // The order here is the order of sections and rows handed to the table: two contact rows, then
  // four informational ones.
  return {section({AboutOption::emailSupport, AboutOption::ourApps}),
          section({AboutOption::appVersion, AboutOption::copyright, AboutOption::privacyPolicy,
                   AboutOption::termsOfUse})};
}

}  // namespace korvane
