#include "host/windows/command_tail.h"

std::string_view tailAfterProgramName(std::string_view commandLine) {
  std::size_t end;
  if (!commandLine.empty() && commandLine.front() == '"') {
    end = commandLine.find('"', 1);
    end = end == std::string_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(" \t");
    if (end == std::string_view::npos) end = commandLine.size();
  }
  return commandLine.substr(end);
}

std::string asciiOnly(std::wstring_view commandLine) {
  std::string narrow(commandLine.size(), '?');
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    if (commandLine[i] < 0x80) narrow[i] = static_cast<char>(commandLine[i]);
  }
  return narrow;
}
