/*
 * Collects the arguments from argv[1] on as UTF-8, stopping early at a null entry.
 */
#include "app/command_line.h"

#include <QString>

std::vector<std::string> CommandLineArgsUtf8(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
  }
  return arguments;
}
