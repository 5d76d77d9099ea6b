#include "cli/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace quibor::testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// The master side of a new pseudo-terminal and the path of its slave.
int open_terminal(std::string& slave_path) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave can't be opened until grantpt and unlockpt have succeeded, so a failure of either is
  // reported here, under the same name.
  check(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, "posix_openpt");
  slave_path = ptsname(master);
  return master;
}

// Reads both fds until the first has ended and, unless `second_ends` is false, the second too.
// A terminal master never ends while the test holds its slave open.
void drain(std::array<int, 2>& fds, std::array<std::string*, 2> sinks, bool second_ends) {
  while (fds[0] >= 0 || (second_ends && fds[1] >= 0)) {
    std::array<pollfd, 2> polls{};
    // A stream that has ended is -1 here; poll skips negative descriptors and leaves their revents
    // at 0.
    for (std::size_t i = 0; i < 2; ++i) polls[i] = {fds[i], POLLIN, 0};
    if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN, because a closed write end may show up as
      // POLLHUP alone. After an interrupted poll revents is still 0, so the loop simply polls
      // again.
      if (fds[i] < 0 || polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
}

// What is left in a terminal master once the child has gone.
void drain_rest(int fd, std::string& sink) {
  // The test still holds the slave, so a blocking read would wait forever once the buffer is
  // empty; non-blocking, it returns -1 and ends the loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) sink.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  check(pipe(out_pipe) == 0, "pipe");
  std::string slave_path;
  int slave = -1;
  if (options.stderr_terminal) {
    err_pipe[0] = open_terminal(slave_path);
    // Held open by the test too, so the terminal outlives the child and keeps its last output.
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    check(slave >= 0, "open terminal");
  } else {
    check(pipe(err_pipe) == 0, "pipe");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, options.stdin_path ? options.stdin_path->c_str() : "/dev/null", O_RDONLY | O_NOCTTY, 0);
  if (options.stdout_path) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path->c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  }
  if (options.stderr_terminal) {
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  }
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], slave}) {
    if (fd > 2) posix_spawn_file_actions_addclose(&actions, fd);
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  check(spawned == 0, "posix_spawn");

  ProgramRun run;
  std::array<int, 2> fds = {out_pipe[0], err_pipe[0]};
  drain(fds, {&run.out, &run.err}, !options.stderr_terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (options.stderr_terminal) {
    drain_rest(fds[1], run.err);
    close(fds[1]);
    close(slave);
  }
  return run;
}

}  // namespace quibor::testing
