// In the tests a fatal error ends a child process at once, as it ends the program: the child
// sends what it logged and the error to the test, and exits without unwinding.
#include "tests/support/testing_fakes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

int gEndingPipe = -1;  // in the child: where the ending goes
const Log* gLog = nullptr;

[[noreturn]] void sendEnding(const FatalError* error) {
  if (gLog == nullptr) std::abort();  // raised outside runInAChild
  std::string text = error ? std::to_string(error->code) + " " + std::to_string(error->site) : "-";
  text += "\n";
  for (const std::string& entry : *gLog) text += entry + "\n";
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = write(gEndingPipe, text.data() + sent, text.size() - sent);
    if (n <= 0) _exit(1);
    sent += static_cast<std::size_t>(n);
  }
  _exit(0);
}

}  // namespace

void raiseFatal(const FatalError& error) { sendEnding(&error); }

Ending runInAChild(const std::function<void(Log&)>& code) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    gEndingPipe = ends[1];
    Log log;
    gLog = &log;
    code(log);
    sendEnding(nullptr);
  }
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(ends[0]);
  // A child that crashed or exited on its own sent no ending: its log would read as nothing.
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the code under test ended by itself: status " << status;
  }

  Ending ending;
  std::istringstream lines(text);
  std::string first;
  std::getline(lines, first);
  if (first != "-") {
    unsigned code = 0, site = 0;
    std::istringstream(first) >> code >> site;
    ending.error = FatalError{static_cast<FileFailure>(code), static_cast<FailSite>(site)};
  }
  for (std::string entry; std::getline(lines, entry);) ending.log.push_back(entry);
  return ending;
}
