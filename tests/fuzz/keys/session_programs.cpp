/*
 * Finds the processes of one session by scanning /proc for environments that hold its mark, then
 * waits for them, describes them or kills them. No list of processes is stored: each step scans
 * again, so programs started since the last scan are found too. Waiting goes through process
 * descriptors polled against one shared deadline, and what outlasts it is described from /proc.
 */
#include "session_programs.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace vorn_fuzz {
namespace {

using t_clock = std::chrono::steady_clock;

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// environment: entries each ended by a 0 byte, as /proc shows them.
bool holds_entry(std::string_view environment, std::string_view entry) {
  while (!environment.empty()) {
    const std::size_t end = environment.find('\0');
    if (environment.substr(0, end) == entry) return true;
    // Leaving here also keeps end + 1 from wrapping to 0, which would remove nothing and loop
    // forever.
    if (end == std::string_view::npos) return false;
    environment.remove_prefix(end + 1);
  }
  return false;
}

// Waits until each of pids has ended, up to deadline; whether they all did. A process that is
// gone already gives no descriptor to wait on.
bool all_ended(const std::vector<pid_t> &pids, t_clock::time_point deadline) {
  std::vector<pollfd> waits;
  for (const pid_t pid : pids) {
    // A process descriptor becomes readable when its process ends, which also works for processes
    // that are not children of this one.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) waits.push_back({fd, POLLIN, 0});
  }
  while (!waits.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - t_clock::now());
    // A negative timeout would make poll wait without limit, so a deadline already passed becomes
    // 0, a mere look.
    const int ready = poll(waits.data(), waits.size(), std::max<int>(0, left.count()));
    if (ready == 0) break;
    std::erase_if(waits, [](const pollfd &wait) {
      if (wait.revents == 0) return false;
      close(wait.fd);
      return true;
    });
  }
  for (const pollfd &wait : waits) close(wait.fd);
  return waits.empty();
}

// "1234 sleep 1000 (state S, group 1230, session 1200)".
std::string described(pid_t pid) {
  const std::filesystem::path dir = "/proc/" + std::to_string(pid);
  std::string command = read_file(dir / "cmdline");
  std::replace(command.begin(), command.end(), '\0', ' ');
  const std::string stat = read_file(dir / "stat");
  // The name in parentheses may itself hold spaces and parentheses, so the fields are counted from
  // the last one: "12 (a) b) S 10 11 9" gives state S, parent 10, group 11, session 9.
  const std::size_t name_end = stat.rfind(')');
  char state = '?';
  pid_t parent = 0, group = 0, session = 0;
  if (name_end != std::string::npos)
    std::istringstream(stat.substr(name_end + 1)) >> state >> parent >> group >> session;
  return std::to_string(pid) + " " + command + "(state " + state + ", group " +
         std::to_string(group) + ", session " + std::to_string(session) + ")";
}

}  // namespace

t_session_programs::~t_session_programs() {
  for (const pid_t pid : running()) kill(pid, SIGKILL);
}

std::vector<std::string> t_session_programs::survivors(std::chrono::milliseconds bound) const {
  const t_clock::time_point deadline = t_clock::now() + bound;
  // Those that end may have started more on their way out.
  while (true) {
    const std::vector<pid_t> pids = running();
    if (pids.empty()) return {};
    if (t_clock::now() >= deadline || !all_ended(pids, deadline)) break;
  }
  std::vector<std::string> left;
  // A fresh scan leaves out programs that ended just after the deadline, so the result can still
  // be empty here.
  for (const pid_t pid : running()) left.push_back(described(pid));
  return left;
}

std::vector<pid_t> t_session_programs::running() const {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const std::filesystem::directory_entry &entry :
       std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    // An environment that cannot be read comes back empty and so never matches.
    if (holds_entry(read_file(entry.path() / "environ"), mark_)) pids.push_back(std::stoi(name));
  }
  return pids;
}

}  // namespace vorn_fuzz
