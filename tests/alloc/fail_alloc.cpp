// A heap shim preloaded into the shell for the allocation sweep. It counts the allocations made
// once standard input has first delivered data, and makes exactly one of them fail:
//   VORN_FAIL_ALLOC=N     allocation N (from 1) gives null with errno ENOMEM, or throws
//                         std::bad_alloc where operator new is reached directly;
//   VORN_FAIL_ALLOC_RUN=K the K allocations from N on fail, not N alone, so that the paths a
//                         failure takes meet failures of their own;
//   VORN_FAIL_ALLOC_FROM_START=1  the count starts as main is entered, for a shell that never
//                         reads its standard input (command mode); what the runtime allocates
//                         before main is not the shell's to survive;
//   VORN_ALLOC_REPORT=F   at exit, "allocations <count>", "stacks <distinct call stacks>" and
//                         "peak <the largest address space, in kB>" are appended to F; at the
//                         failure, "failed <N>" and its call stack.
// Two switches pick a place instead of a number, where the number would depend on what the line
// editor makes of the keys:
//   VORN_FAIL_ALLOC_AFTER_GETCWD=N   the first allocation after the shell's Nth call of getcwd
//                                    (from its start) fails: the directory of a prompt or of pwd;
//   VORN_FAIL_CHILD_DUP2=1           every dup2 of a child between vfork and execve fails with
//                                    EBADF, so that no program runs with the wrong descriptors.
// A test program linked with the shim arms it itself through fail_alloc.h.
// Everything else is handed to the next allocator in line: the C library's, or the
// sanitizer's, whose operator new does not go through malloc. The shim takes its variables and
// itself out of the environment, so the programs the shell starts run without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct t_next {
  void *(*malloc)(std::size_t);
  void *(*calloc)(std::size_t, std::size_t);
  void *(*realloc)(void *, std::size_t);
  void (*free)(void *);
  int (*posix_memalign)(void **, std::size_t, std::size_t);
  void *(*aligned_alloc)(std::size_t, std::size_t);
  void *(*memalign)(std::size_t, std::size_t);
  ssize_t (*read)(int, void *, std::size_t);
  char *(*getcwd)(char *, std::size_t);
  int (*dup2)(int, int);
  int (*libc_start_main)(int (*)(int, char **, char **), int, char **, void (*)(), void (*)(),
                         void (*)(), void *);
  void *(*new_single)(std::size_t);
  void *(*new_array)(std::size_t);
  void *(*new_single_nothrow)(std::size_t, const std::nothrow_t &);
  void *(*new_array_nothrow)(std::size_t, const std::nothrow_t &);
};

struct t_state {
  pid_t owner = 0;  // the shell; a child between vfork and execve is not counted
  bool armed = false;
  bool arm_at_main = false;
  int (*main)(int, char **, char **) = nullptr;
  unsigned long counted = 0;
  unsigned long fail_at = 0;            // 0: none
  unsigned long fail_run = 1;           // how many fail from fail_at on
  unsigned long fail_after_getcwd = 0;  // 0: none
  unsigned long getcwd_calls = 0;
  bool fail_next = false;  // the getcwd call was made: the next allocation fails
  bool fail_child_dup2 = false;
  char report[4096] = "";
  std::size_t stack_count = 0;
};

constexpr std::size_t kStackSlots = 1 << 16;
constexpr int kFrames = 24;

t_next next;
t_state state;
std::uint64_t stacks[kStackSlots];  // hashes of the call stacks seen, 0 for an empty slot

// dlsym may allocate while the shim looks up the next allocator: such early blocks come from
// here, each after a header holding its size, and are never given back.
constexpr std::size_t kStep = alignof(std::max_align_t);
alignas(std::max_align_t) unsigned char early[1 << 16];
std::size_t early_used = 0;
bool resolving = false;

void *early_block(std::size_t size) {
  const std::size_t rounded = (size + kStep - 1) / kStep * kStep;
  if (early_used + kStep + rounded > sizeof early) return nullptr;
  unsigned char *block = early + early_used + kStep;
  std::memcpy(block - kStep, &size, sizeof size);
  early_used += kStep + rounded;
  return block;
}

std::size_t early_size(const void *block) {
  std::size_t size;
  std::memcpy(&size, static_cast<const unsigned char *>(block) - kStep, sizeof size);
  return size;
}

bool is_early(const void *block) {
  return block >= early && block < early + sizeof early;
}

template <typename T>
void find(T &slot, const char *name) {
  slot = reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

void resolve() {
  if (next.malloc || resolving) return;
  resolving = true;
  find(next.calloc, "calloc");
  find(next.realloc, "realloc");
  find(next.free, "free");
  find(next.posix_memalign, "posix_memalign");
  find(next.aligned_alloc, "aligned_alloc");
  find(next.memalign, "memalign");
  find(next.read, "read");
  find(next.getcwd, "getcwd");
  find(next.dup2, "dup2");
  find(next.libc_start_main, "__libc_start_main");
  find(next.new_single, "_Znwm");
  find(next.new_array, "_Znam");
  find(next.new_single_nothrow, "_ZnwmRKSt9nothrow_t");
  find(next.new_array_nothrow, "_ZnamRKSt9nothrow_t");
  find(next.malloc, "malloc");
  resolving = false;
}

void append_report(const char *text) {
  if (state.report[0] == '\0') return;
  const int fd = open(state.report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd == -1) return;
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t written = write(fd, text + std::strlen(text) - left, left);
    if (written <= 0) break;
    left -= static_cast<std::size_t>(written);
  }
  close(fd);
}

// Each frame as "  at <object>+0x<offset> <symbol>", the offset as addr2line takes it.
void report_stack(void *const *frames, int count) {
  for (int i = 0; i < count; ++i) {
    Dl_info info{};
    char line[512];
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) {
      std::snprintf(line, sizeof line, "  at %p\n", frames[i]);
    } else {
      const auto offset = reinterpret_cast<std::uintptr_t>(frames[i]) -
                          reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
      std::snprintf(line, sizeof line, "  at %s+0x%zx %s\n", info.dli_fname,
                    static_cast<std::size_t>(offset), info.dli_sname ? info.dli_sname : "");
    }
    append_report(line);
  }
}

void remember_stack(void *const *frames, int count) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (int i = 0; i < count; ++i)
    hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ULL;
  if (hash == 0) hash = 1;
  for (std::size_t slot = hash % kStackSlots;; slot = (slot + 1) % kStackSlots) {
    if (stacks[slot] == hash) return;
    if (stacks[slot] == 0) {
      if (state.stack_count + 1 == kStackSlots) return;
      stacks[slot] = hash;
      ++state.stack_count;
      return;
    }
  }
}

struct t_walk {
  void **frames;
  int count;
  int size;
};

_Unwind_Reason_Code take_frame(_Unwind_Context *context, void *walk_state) {
  t_walk &walk = *static_cast<t_walk *>(walk_state);
  if (walk.count == walk.size) return _URC_END_OF_STACK;
  walk.frames[walk.count++] = reinterpret_cast<void *>(_Unwind_GetIP(context));
  return _URC_NO_REASON;
}

// The unwinder is linked in rather than loaded on first use, as the C library's backtrace
// does: a library loaded from inside malloc would allocate behind the sanitizer's back.
int walk_stack(void **frames, int size) {
  t_walk walk{frames, 0, size};
  _Unwind_Backtrace(take_frame, &walk);
  return walk.count;
}

// The frames of the shim itself are left out of every stack.
bool is_in_shim(void *address) {
  Dl_info here{};
  Dl_info there{};
  return dladdr(reinterpret_cast<void *>(&walk_stack), &here) != 0 &&
         dladdr(address, &there) != 0 && here.dli_fbase == there.dli_fbase;
}

bool count_one();
bool fail_one(const char *what, unsigned long number);

// Counts one allocation of the shell, not those the shim itself makes; true when it is the
// one to fail.
bool fails_now() {
  static bool inside = false;
  if (resolving || inside || getpid() != state.owner) return false;
  if (!state.armed && !state.fail_next) return false;
  inside = true;
  bool fail;
  if (state.fail_next) {
    state.fail_next = false;
    fail = fail_one("failed after getcwd", state.getcwd_calls);
  } else {
    fail = count_one();
  }
  inside = false;
  return fail;
}

bool count_one() {
  ++state.counted;
  const bool fail = state.fail_at != 0 && state.counted >= state.fail_at &&
                    state.counted - state.fail_at < state.fail_run;
  if (!fail && state.fail_at != 0) return false;
  if (fail) return fail_one("failed", state.counted);
  void *frames[kFrames];
  const int count = walk_stack(frames, kFrames);
  int skipped = 0;
  while (skipped < count && is_in_shim(frames[skipped])) ++skipped;
  remember_stack(frames + skipped, count - skipped);
  return false;
}

// Reports "<what> <number>" and the call stack, and gives the allocation's failure.
bool fail_one(const char *what, unsigned long number) {
  void *frames[kFrames];
  const int count = walk_stack(frames, kFrames);
  int skipped = 0;
  while (skipped < count && is_in_shim(frames[skipped])) ++skipped;
  char line[64];
  std::snprintf(line, sizeof line, "%s %lu\n", what, number);
  append_report(line);
  report_stack(frames + skipped, count - skipped);
  errno = ENOMEM;
  return true;
}

unsigned long number_of(const char *text) {
  return text ? std::strtoul(text, nullptr, 10) : 0;
}

__attribute__((constructor)) void start() {
  resolve();
  state.owner = getpid();
  state.fail_at = number_of(getenv("VORN_FAIL_ALLOC"));
  if (const unsigned long run = number_of(getenv("VORN_FAIL_ALLOC_RUN")); run != 0)
    state.fail_run = run;
  state.arm_at_main = number_of(getenv("VORN_FAIL_ALLOC_FROM_START")) != 0;
  state.fail_after_getcwd = number_of(getenv("VORN_FAIL_ALLOC_AFTER_GETCWD"));
  state.fail_child_dup2 = number_of(getenv("VORN_FAIL_CHILD_DUP2")) != 0;
  if (const char *report = getenv("VORN_ALLOC_REPORT"))
    std::snprintf(state.report, sizeof state.report, "%s", report);
  const char *const own_variables[] = {"VORN_FAIL_ALLOC",
                                       "VORN_FAIL_ALLOC_RUN",
                                       "VORN_FAIL_ALLOC_FROM_START",
                                       "VORN_FAIL_ALLOC_AFTER_GETCWD",
                                       "VORN_FAIL_CHILD_DUP2",
                                       "VORN_ALLOC_REPORT",
                                       "LD_PRELOAD"};
  for (const char *name : own_variables) unsetenv(name);
}

// The VmPeak of /proc/self/status, read without allocating; 0 when it cannot be had.
unsigned long peak_kb() {
  char status[4096];
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd == -1) return 0;
  const ssize_t got = next.read(fd, status, sizeof status - 1);
  close(fd);
  if (got <= 0) return 0;
  status[got] = '\0';
  const char *peak = std::strstr(status, "VmPeak:");
  return peak ? std::strtoul(peak + 7, nullptr, 10) : 0;
}

__attribute__((destructor)) void stop() {
  if (getpid() != state.owner) return;
  char line[128];
  std::snprintf(line, sizeof line, "allocations %lu\nstacks %zu\npeak %lu\n", state.counted,
                state.stack_count, peak_kb());
  append_report(line);
}

}  // namespace

extern "C" {

void *malloc(std::size_t size) {
  resolve();
  if (!next.malloc) return early_block(size);
  return fails_now() ? nullptr : next.malloc(size);
}

void *calloc(std::size_t count, std::size_t size) {
  resolve();
  if (!next.malloc) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return early_block(count * size);  // static, so already zero
  }
  return fails_now() ? nullptr : next.calloc(count, size);
}

void *realloc(void *block, std::size_t size) {
  resolve();
  if (is_early(block)) {
    void *moved = malloc(size);
    const std::size_t old_size = early_size(block);
    if (moved) std::memcpy(moved, block, old_size < size ? old_size : size);
    return moved;
  }
  return fails_now() ? nullptr : next.realloc(block, size);
}

void free(void *block) {
  if (block == nullptr || is_early(block)) return;
  resolve();
  next.free(block);
}

int posix_memalign(void **block, std::size_t alignment, std::size_t size) {
  resolve();
  return fails_now() ? ENOMEM : next.posix_memalign(block, alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
  resolve();
  return fails_now() ? nullptr : next.aligned_alloc(alignment, size);
}

void *memalign(std::size_t alignment, std::size_t size) {
  resolve();
  return fails_now() ? nullptr : next.memalign(alignment, size);
}

// For a test inside the process: counting starts anew here, and allocation n from now fails
// (none for 0).
void fail_alloc_from_here(unsigned long n) {
  state.owner = getpid();
  state.counted = 0;
  state.fail_at = n;
  state.armed = true;
}

// The count starts with the first bytes of standard input: start-up has its own rule.
ssize_t read(int fd, void *buffer, std::size_t size) {
  resolve();
  const ssize_t got = next.read(fd, buffer, size);
  if (fd == 0 && got > 0) state.armed = true;
  return got;
}

char *getcwd(char *buffer, std::size_t size) {
  resolve();
  char *const directory = next.getcwd(buffer, size);
  if (getpid() == state.owner && ++state.getcwd_calls == state.fail_after_getcwd)
    state.fail_next = true;
  return directory;
}

// A child of vfork shares the shim's memory with the shell, but not its process id.
int dup2(int from, int to) {
  resolve();
  if (state.fail_child_dup2 && getpid() != state.owner) {
    errno = EBADF;
    return -1;
  }
  return next.dup2(from, to);
}

// The program's main, entered with the count started when the start asks for it.
static int armed_main(int argc, char **argv, char **envp) {
  if (state.arm_at_main) state.armed = true;
  return state.main(argc, argv, envp);
}

int __libc_start_main(int (*main)(int, char **, char **), int argc, char **argv, void (*init)(),
                      void (*fini)(), void (*rtld_fini)(), void *stack_end) {
  resolve();
  state.main = main;
  return next.libc_start_main(armed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

}  // extern "C"

// Reached only where operator new does not itself call malloc (a sanitizer's allocator).
void *operator new(std::size_t size) {
  resolve();
  if (fails_now()) throw std::bad_alloc();
  return next.new_single(size);
}

void *operator new[](std::size_t size) {
  resolve();
  if (fails_now()) throw std::bad_alloc();
  return next.new_array(size);
}

void *operator new(std::size_t size, const std::nothrow_t &tag) noexcept {
  resolve();
  return fails_now() ? nullptr : next.new_single_nothrow(size, tag);
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
  resolve();
  return fails_now() ? nullptr : next.new_array_nothrow(size, tag);
}
