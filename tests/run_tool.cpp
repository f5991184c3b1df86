#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Waits (up to 10 s) until the process has installed its SIGINT handler, so that an
// interrupt tests the tool's own handling even on a slow or loaded machine.
void WaitForInterruptHandler(pid_t pid) {
  std::string status_path = "/proc/" + std::to_string(pid) + "/status";
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream status(status_path);
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) == 0) {
        unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        if (caught & (1ull << (SIGINT - 1))) return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The first child of a process, once it has one (up to 10 s); 0 if none shows.
pid_t FirstChild(pid_t pid) {
  std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream in(children);
    pid_t child = 0;
    if (in >> child && child > 0) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Reads what the tool writes to one of its pipes until the pipe's other end is closed
// or the tool has ended (ended: its pidfd) and the pipe holds nothing more, since all
// it wrote is in the pipe by then. A process it started may keep the other end for
// longer: under wine, a program that finds no server running starts the server and
// wine's services, and they keep its standard error as their own for as long as the
// server runs, which is while any wine program runs, or for ever when it is kept.
void ReadUntilEnded(int fd, int ended, std::string& into) {
  char chunk[4096];
  pollfd watched[] = {{fd, POLLIN, 0}, {ended, POLLIN, 0}};
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (watched[0].revents != 0) {
      ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      // A pty reports EIO once the child has closed its side: that is the end too.
      if (got <= 0) return;
      into.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (watched[1].revents != 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ssize_t got;
      while ((got = ::read(fd, chunk, sizeof chunk)) > 0) into.append(chunk, static_cast<size_t>(got));
      return;
    }
  }
}

void Interrupt(pid_t pid, int after_ms, bool group) {
  pid_t target = group ? FirstChild(pid) : pid;
  if (target > 0) WaitForInterruptHandler(target);
  std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
  ::kill(group ? -pid : pid, SIGINT);
}

}  // namespace

ToolOptions InjectedAt(const std::string& calls, int n, const std::string& injected) {
  ToolOptions options;
  options.wrapper = {"/usr/bin/strace",
                     "-f",
                     "-o",
                     "/dev/null",
                     "-e",
                     "trace=" + calls,
                     "-e",
                     "inject=" + calls + ":" + injected + ":when=" + std::to_string(n)};
  return options;
}

ToolRun RunTool(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                const ToolOptions& given) {
  ToolOptions options = given;
  const bool by_wine = UnderWine() && options.wrapper.empty();
  if (by_wine) options.wrapper = {WineLoader()};
  int pipe_fds[2];
  if (options.terminal) {
    // A pty in raw mode, so the bytes arrive as written (no CR added to LF).
    struct termios raw;
    ::cfmakeraw(&raw);
    if (::openpty(&pipe_fds[0], &pipe_fds[1], nullptr, &raw, nullptr) != 0)
      throw std::runtime_error("openpty failed");
  } else if (::pipe(pipe_fds) != 0) {
    throw std::runtime_error("pipe failed");
  } else if (options.closed_pipe) {
    // Nobody reads, from before the tool starts: every write gets EPIPE, however the
    // two processes are scheduled.
    ::close(pipe_fds[0]);
    pipe_fds[0] = -1;
  } else if (options.stall_output) {
    ::fcntl(pipe_fds[0], F_SETPIPE_SZ, 4096);  // the tool blocks once 4 KiB are unread
  }
  int err_fds[2];
  if (::pipe(err_fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  for (const std::string& w : options.wrapper) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) _exit(127);
    int out = pipe_fds[1];
    if (options.stdout_path) {
      out = ::open(options.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(127);
    }
    ::dup2(out, 1);
    ::dup2(err_fds[1], 2);
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    // Nothing but 0, 1 and 2 stays open in the tool, as when a shell starts it.
    for (int fd : {pipe_fds[0], null_fd, pipe_fds[1], out, err_fds[0], err_fds[1]}) {
      if (fd > 2) ::close(fd);
    }
    if (options.closed_stdout) ::close(1);
    if (options.file_size_limit) {
      struct rlimit limit = {*options.file_size_limit, *options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::signal(SIGINT, SIG_DFL);
    if (options.interrupt_group) ::setpgid(0, 0);
    // Wine maps file names through the locale: UTF-8, so that every name crosses.
    ::setenv("LC_ALL", UnderWine() ? "C.UTF-8" : options.locale.c_str(), 1);
    if (UnderWine()) ::setenv("WINEDEBUG", "-all", 1);
    // Debian's wine has no preloader to keep the low addresses free for Windows, so the
    // loader's heap, which address-space randomisation puts anywhere in the gigabyte
    // above the loader (0x7d000000), now and then covers the page where every Windows
    // program finds the system's shared data (0x7ffe0000): wine then ends with status 1
    // before the program starts ("failed to map the shared user data"), about one
    // start in 5,000. Without randomisation the heap starts right behind the loader.
    if (by_wine) ::personality(ADDR_NO_RANDOMIZE);
    for (const auto& [name, value] : options.environment) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(pipe_fds[1]);
  ::close(err_fds[1]);
  // Called by its number: the C library's declaration of it lacks C linkage.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (ended < 0) throw std::runtime_error("pidfd_open failed");
  ToolRun run;
  std::thread error_reader([&run, fd = err_fds[0], ended] {
    ReadUntilEnded(fd, ended, run.errors);
    ::close(fd);
  });
  std::thread interrupter;
  if (options.stall_output && options.interrupt_after_ms >= 0) {
    Interrupt(pid, options.interrupt_after_ms, options.interrupt_group);
  } else if (options.interrupt_after_ms >= 0) {
    interrupter = std::thread([pid, ms = options.interrupt_after_ms, group = options.interrupt_group] {
      Interrupt(pid, ms, group);
    });
  }
  if (pipe_fds[0] >= 0) {
    ReadUntilEnded(pipe_fds[0], ended, run.output);
    ::close(pipe_fds[0]);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (interrupter.joinable()) interrupter.join();
  error_reader.join();
  ::close(ended);
  if (WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    run.signal = WTERMSIG(wstatus);
  }
  return run;
}

std::string HostLineEnd() {
  return UnderWine() ? "\r\n" : "\n";
}

std::string AsCrLf(const std::string& text) {
  if (UnderWine()) return text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << "a CR in the output of a Linux program";
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

ToolRun RunCompanion(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const ToolOptions& options) {
  ToolRun run = RunTool(ToolBinary(program), args, cwd, options);
  run.output = AsCrLf(run.output);
  run.errors = AsCrLf(run.errors);
  return run;
}

std::string ImgputBinary() {
  return ToolBinary("IMGPUT");
}
std::string DiskmendBinary() {
  return ToolBinary("diskmend");
}

std::string ToolBinary(const std::string& program) {
  // Each program is built in the folder named after it in lower case.
  std::string folder = program;
  for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (UnderWine()) return std::string(std::getenv("D64_WINE_TOOLS")) + "/" + folder + "/" + program + ".exe";
  return LinuxToolBinary(program);
}

std::string LinuxToolBinary(const std::string& program) {
  std::string folder = program;
  for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string(PROJECT_BUILD_DIR) + "/" + folder + "/" + program;
}

bool UnderWine() {
  const char* tools = std::getenv("D64_WINE_TOOLS");
  return tools != nullptr && *tools != '\0';
}

std::string WineLoader() {
  const char* loader = std::getenv("D64_WINE");
  return loader != nullptr && *loader != '\0' ? loader : "/usr/lib/wine/wine64";
}

}  // namespace testing_support
