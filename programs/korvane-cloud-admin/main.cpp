// korvane-cloud-admin: provisions the private cloud database (see cloud_admin_command.hpp).

#include <iostream>
#include <string>
#include <vector>

#include "programs/korvane-cloud-admin/cloud_admin_command.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvane::runCloudAdminCommand(arguments, std::cout, std::cerr);
}
