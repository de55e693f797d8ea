// Program entry point: hands the command line to the shell.
#include <string>

#include "port/app_shell.h"
#include "src/memory.h"

int main(int argc, char** argv) {
  const std::string commandLine = JoinCommandLine(argc, argv);
  WinMain(nullptr, nullptr, commandLine.c_str(), 0);
  return 0;
}
