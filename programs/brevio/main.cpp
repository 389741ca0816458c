// brevio: the start-workout intents extension, one request per process (see brevio_command.hpp).

#include <iostream>
#include <string>
#include <vector>

#include "programs/brevio/brevio_command.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvane::runBrevioCommand(arguments, std::cout, std::cerr);
}
