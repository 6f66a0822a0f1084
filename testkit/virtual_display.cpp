/*
 * Supports the window-tool tests with a private X server and child processes. VirtualDisplay
 * starts Xvfb as a Child and learns its display number through a pipe; client() runs tools against
 * that display, and close_window() asks a window to close. Child starts a program through
 * testkit::start, reaps it by polling, and ends it on destruction if it still runs. wait_until()
 * repeats a probe with growing pauses until it holds or time runs out.
 */
#include "testkit/virtual_display.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <X11/Xlib.h>

#include <memory>

#include "testkit/process.h"
#include "testkit/testkit.h"

namespace xtest {

Child::Child(const std::string& exe, const std::vector<std::string>& args,
             const std::vector<std::string>& env, bool quiet) {
  testkit::StartOptions options;
  options.env = env;
  // Only the output descriptors are chosen here; stdin keeps the StartOptions default, /dev/null.
  options.console_fd = quiet ? testkit::StartOptions::kQuiet : testkit::StartOptions::kInherit;
  pid_ = testkit::start(exe, args, options);
}

Child::~Child() {
  // A non-negative status_ marks a child already reaped, so it is not signalled again; one that
  // outlasts SIGTERM for 5 s gets SIGKILL.
  if (pid_ <= 0 || status_ >= 0) return;
  kill(pid_, SIGTERM);
  if (wait_exit(5000) < 0) {
    kill(pid_, SIGKILL);
    wait_exit(5000);
  }
}

int Child::wait_exit(int timeout_ms) {
  if (pid_ <= 0) return 127;
  // Polls with WNOHANG in 10 ms steps, so waited counts sleeps, not elapsed time; on timeout the
  // negative status_ is returned.
  for (int waited = 0; status_ < 0; waited += 10) {
    int raw = 0;
    pid_t got = waitpid(pid_, &raw, WNOHANG);
    if (got == pid_)
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    else if (waited >= timeout_ms)
      break;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  int ready[2];
  if (pipe(ready) != 0) {
    problem_ = "pipe failed";
    return;
  }
  // Xvfb writes the display number it chose to this pipe once it listens.
  server_.emplace("Xvfb",
                  std::vector<std::string>{"-displayfd", std::to_string(ready[1]), "-screen", "0",
                                           screen, "-nolisten", "tcp", "-noreset"},
                  std::vector<std::string>{});
  // Only Xvfb now holds the write end, so if Xvfb exits early the read sees end-of-file at once
  // instead of waiting out the poll.
  close(ready[1]);
  std::string number;
  pollfd pfd{ready[0], POLLIN, 0};
  for (;;) {
    if (poll(&pfd, 1, 30000) <= 0) break;  // a loaded machine can take a while
    char c;
    // Bytes gather up to the newline: "99\n" gives display ":99".
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start (is the xvfb package installed?)";
    server_.reset();
    return;
  }
  display_ = ":" + number;
}

std::string VirtualDisplay::client(const std::string& exe,
                                   const std::vector<std::string>& args) const {
  testkit::RunOptions options;
  options.env = {env()};
  testkit::RunResult r = testkit::run(exe, args, options);
  // A failing client yields an empty string, the same as one that printed nothing.
  return r.status == 0 ? r.out : std::string();
}

bool VirtualDisplay::close_window(const std::string& id) const {
  if (display_.empty()) return false;
  std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display_.c_str()), XCloseDisplay);
  if (!x) return false;
  // id is read as decimal; text that is not a number gives window 0.
  const Window window = std::strtoul(id.c_str(), nullptr, 10);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // WM_DELETE_WINDOW in WM_PROTOCOLS is the request a window manager sends when a user closes a
  // window, so the tool takes its usual close path.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x.get(), window, False, NoEventMask, &event) != 0;
  // Flushes the event to the server before the connection is closed.
  XSync(x.get(), False);
  return sent;
}

bool wait_until(const std::function<bool()>& probe, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Probes start X clients (a screen capture is a whole ImageMagick run):
  // the pause between them grows, so a long wait for a slow window costs
  // a few probes, not one every 20 ms.
  std::chrono::milliseconds pause(20);
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
    // Pauses run 20, 40, 80 and 160 ms, then stay at 320 ms; the probe runs at least once, even
    // with a zero timeout.
    pause = std::min(pause * 2, std::chrono::milliseconds(320));
  }
}

}  // namespace xtest
