#include "app/services/advertisement_service.hpp"
