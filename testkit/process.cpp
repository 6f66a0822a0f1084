/*
 * Starts a test's child process and later reaps it. start() builds argv and a copy of the
 * environment in the parent, then forks; in the child it sets the directory, environment, signals,
 * memory limit and standard descriptors before exec. wait_status() then collects the raw status.
 */
#include "testkit/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testkit {

pid_t start(const std::string& exe, const std::vector<std::string>& args,
            const StartOptions& options) {
  // Everything the child needs is made before the fork: between fork and
  // exec it only makes system calls.
  std::vector<std::string> env = options.env;  // putenv keeps the pointers
  // The program and its arguments follow this script in argv, so the shell sees exe as $0 and the
  // arguments as $@.
  const std::string script = options.shell_prefix + " exec \"$0\" \"$@\"";
  std::vector<char*> argv;
  if (!options.shell_prefix.empty())
    argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
            const_cast<char*>(script.c_str())};
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  // Status 126 tells a bad working directory apart from 127, an exec that failed.
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  for (std::string& e : env) putenv(e.data());
  // Ignored dispositions survive exec, so without this the tool would inherit the SIGPIPE that
  // run() ignores in the test.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.address_space_kib > 0) {
    const rlim_t bytes = static_cast<rlim_t>(options.address_space_kib) * 1024;
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
  }
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(options.input_fd == StartOptions::kQuiet ? null_fd : options.input_fd, STDIN_FILENO);
  if (options.console_fd != StartOptions::kInherit) {
    const int console = options.console_fd == StartOptions::kQuiet ? null_fd : options.console_fd;
    dup2(console, STDOUT_FILENO);
    // When console_fd is kInherit this block is skipped and stderr stays inherited too, since the
    // next test excludes kSameAsConsole.
    if (options.error_fd == StartOptions::kSameAsConsole) dup2(console, STDERR_FILENO);
  }
  if (options.error_fd != StartOptions::kSameAsConsole &&
      options.error_fd != StartOptions::kInherit)
    dup2(options.error_fd == StartOptions::kQuiet ? null_fd : options.error_fd, STDERR_FILENO);
  execvp(argv[0], argv.data());
  _exit(127);
}

int wait_status(pid_t pid) {
  int status = 0;
  // Retries only on EINTR; any other failure returns the initial status 0.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace testkit
