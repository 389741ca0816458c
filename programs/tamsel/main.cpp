// tamsel: the Today widget shown as the Today view would show it (see tamsel_command.hpp).

#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "programs/tamsel/tamsel_command.hpp"

namespace {

extern "C" void stopTamsel(int) {
  korvane::requestTamselStop();
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = stopTamsel;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvane::runTamselCommand(
      arguments, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr);
}
