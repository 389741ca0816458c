// quillet: Quillet's widgets rendered, served and tapped (see quillet_command.hpp).

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "programs/quillet/quillet_command.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return quillet::runQuilletCommand(
      arguments, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr);
}
