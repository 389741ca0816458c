// korvane-assistant: the voice assistant's stand-in (see assistant_command.hpp).

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "programs/korvane-assistant/assistant_command.hpp"

int main(int argc, char** argv) {
  // With no arguments argc is 1, so both pointers are equal and the list is empty; argv[0] is
  // handed on separately below.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvane::assistant::runAssistantCommand(
      arguments, [](const char* name) { return std::getenv(name); }, argv[0], std::cout, std::cerr);
}
