#pragma once

// The advertising service. This build shows no advertising, so the service has no fields and
// does nothing; it exists so that the launch flow and the app coordinator have a service to hold.

namespace korvane {

class IAdvertisementService {
 public:
  virtual ~IAdvertisementService() = default;
};

class AdvertisementService final : public IAdvertisementService {};

}  // namespace korvane
