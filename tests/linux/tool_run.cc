#include "tests/linux/tool_run.h"

#include <sys/resource.h>

#include <filesystem>
#include <sstream>

void noCoreDump() {
  const rlimit none = {0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0) _exit(126);
}

std::string toolPath() { return TOVIK_PATH; }

std::string toolCopyIn(const std::string& dir) {
  const std::filesystem::path copy = std::filesystem::path(dir) / "tovik";
  std::filesystem::copy_file(toolPath(), copy, std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

std::vector<std::string> toolCommand(const std::string& program) {
  std::vector<std::string> words;
  std::istringstream launcher(TOVIK_LAUNCHER);
  for (std::string word; launcher >> word;) words.push_back(word);
  words.push_back(program.empty() ? toolPath() : program);
  return words;
}

Launch tracedLaunch(std::vector<std::string> args, const std::string& dir,
                    const std::string& inject, std::function<void()> inChild) {
  std::vector<std::string> words = {
      "-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:" + inject};
  for (const std::string& word : toolCommand()) words.push_back(word);
  words.insert(words.end(), args.begin(), args.end());
  return Launch{STRACE_PATH, std::move(words), dir, std::move(inChild)};
}

Launch toolLaunch(std::vector<std::string> args, const std::string& dir,
                  std::function<void()> inChild, const std::string& program) {
  std::vector<std::string> words = toolCommand(program);
  words.insert(words.end(), args.begin(), args.end());
  const std::string first = words.front();
  words.erase(words.begin());
  return Launch{first, std::move(words), dir, std::move(inChild)};
}
