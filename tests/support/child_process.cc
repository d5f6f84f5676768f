#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

[[noreturn]] void execute(const Launch& launch) {
  if (chdir(launch.dir.c_str()) != 0) {
    perror("chdir");
    _exit(127);
  }
  if (launch.inChild) launch.inChild();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

void record(int waitStatus, Outcome& outcome) {
  if (WIFEXITED(waitStatus)) outcome.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) outcome.signal = WTERMSIG(waitStatus);
}

// True when `pid` has ended within `seconds`, with its status in `outcome`; `meanwhile` runs
// between the looks.
bool reapedWithin(int pid, double seconds, Outcome& outcome,
                  const std::function<void()>& meanwhile) {
  const double deadline = now() + seconds;
  for (;;) {
    int waitStatus = 0;
    if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
      record(waitStatus, outcome);
      return true;
    }
    if (now() >= deadline) return false;
    meanwhile();
  }
}

}  // namespace

Outcome runPiped(const Launch& launch) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) abort();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {null, out[0], out[1], err[0], err[1]}) close(fd);
    execute(launch);
  }
  close(out[1]);
  close(err[1]);

  Outcome outcome;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  const double deadline = now() + 10;
  int open = 2;
  while (open > 0) {
    const int left = static_cast<int>((deadline - now()) * 1000);
    if (left <= 0) {
      outcome.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, left) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int waitStatus = 0;
  waitpid(pid, &waitStatus, 0);
  record(waitStatus, outcome);
  return outcome;
}

BackgroundRun::BackgroundRun(const Launch& launch, int out) {
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(out >= 0 ? out : null, 1), dup2(null, 2);
    if (null > STDERR_FILENO) close(null);
    execute(launch);
  }
}

BackgroundRun::~BackgroundRun() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool BackgroundRun::endsWithin(double seconds) {
  if (!ended_) {
    ended_ = reapedWithin(pid_, seconds, outcome_, [] { usleep(10 * 1000); });
  }
  return ended_;
}

TerminalRun::TerminalRun(const Launch& launch) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) abort();
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
    close(slave_);
    close(master_);
    // A terminal as an emulator starts its shell, whatever the test was started in.
    setenv("TERM", "xterm", 1);
    unsetenv("NO_COLOR");
    execute(launch);
  }
}

TerminalRun::~TerminalRun() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  close(slave_);
}

void TerminalRun::drain(double seconds) {
  pollfd fd = {master_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(seconds * 1000)) <= 0) return;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) outcome_.out.append(buffer, static_cast<std::size_t>(n));
}

bool TerminalRun::waitFor(const std::string& text, double seconds) {
  const double deadline = now() + seconds;
  while (outcome_.out.find(text) == std::string::npos) {
    if (now() >= deadline) return false;
    drain(0.05);
  }
  return true;
}

void TerminalRun::type(const std::string& keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) abort();
}

bool TerminalRun::endsWithin(double seconds) {
  if (!ended_) {
    ended_ = reapedWithin(pid_, seconds, outcome_, [this] { drain(0.02); });
  }
  if (!ended_) return false;
  while (true) {  // what the child wrote before it ended
    const std::size_t before = outcome_.out.size();
    drain(0.05);
    if (outcome_.out.size() == before) break;
  }
  return true;
}

void TerminalRun::send(int signal) { kill(pid_, signal); }

unsigned TerminalRun::localModes() const {
  termios modes;
  if (tcgetattr(slave_, &modes) != 0) return 0;
  return modes.c_lflag;
}

int TerminalRun::pendingInput() const {
  int count = -1;
  ioctl(slave_, FIONREAD, &count);
  return count;
}

void becomeUser(uid_t user, gid_t group) {
  if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 ||
      setresuid(user, user, user) != 0) {
    _exit(126);
  }
}
