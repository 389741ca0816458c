#include "app/startup/advertisement_service.hpp"
