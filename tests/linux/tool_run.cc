#include "tests/linux/tool_run.h"

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
  const std::string call = inject.substr(0, inject.find(':'));
  std::vector<std::string> words = {
      "-f", "-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + inject};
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

bool entersCall(pid_t pid, long number, double seconds) {
  const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    std::ifstream in(syscall);
    long current = -1;
    if (in >> current && current == number) return true;
    usleep(2000);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

pid_t tracedTool(pid_t tracer) {
  const std::string proc = "/proc/" + std::to_string(tracer);
  const std::string children = proc + "/task/" + std::to_string(tracer) + "/children";
  const auto exe = [](const std::string& process) {
    std::error_code error;
    return std::filesystem::read_symlink(process + "/exe", error);
  };
  for (int tries = 0; tries < 2500; ++tries) {
    std::ifstream listed(children);
    for (pid_t child = 0; listed >> child;) {
      const std::filesystem::path program = exe("/proc/" + std::to_string(child));
      if (!program.empty() && program != exe(proc)) return child;  // past its exec
    }
    usleep(2000);
  }
  return -1;
}
