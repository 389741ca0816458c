// korvane-open: hands an URL, a user activity or an app intent to the running korvane (see
// open_command.hpp).

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "programs/korvane-open/open_command.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvane::runOpenCommand(
      arguments, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr);
}
