#include "signals/keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "utils/signal_mask.h"

namespace {

// A key pressed while the shell is busy waits here: more than the ring holds before the shell
// sees to them are dropped, as a terminal drops keys typed past its buffer.
constexpr unsigned kRing = 64;
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

std::array<std::atomic<int>, kRing> ring;
// Written by the handlers, and read by the main flow.
std::atomic<unsigned> recorded{0};
std::atomic<unsigned> pressed{0};
// Written by the main flow alone; a handler reads it to find room.
std::atomic<unsigned> answered{0};

void (*key_answer)(int num) = nullptr;
// A child between vfork and execve shares this record, and must leave the keys to the shell.
const pid_t shell = getpid();
std::atomic<int> write_to_wake{-1};

void wake_the_write(int num);

}  // namespace

// A handler that interrupts another one's store takes the next slot: the slot is claimed before
// it is written, and the main flow reads none until both handlers are done.
void kw_record_key(int num) {
  wake_the_write(num);
  pressed.fetch_add(1);
  unsigned at = recorded.load();
  do {
    if (at - answered.load() >= kRing) return;
  } while (!recorded.compare_exchange_weak(at, at + 1));
  ring[at % kRing].store(num);
}

void kw_child_changed(int) {}

void kw_make_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void kw_wake_on_ctrlc(int fd) {
  write_to_wake.store(fd);
}

unsigned kw_keys_pressed() {
  return pressed.load();
}

void kw_keys_answered_by(void (*answer)(int num)) {
  key_answer = answer;
}

// An answer may itself be cut short by a key: that one is answered after it, in this loop. The
// looks come between a call and the reading of its errno.
bool kw_see_to_keys() {
  if (!kw_keys_waiting() || getpid() != shell) return false;
  const int error = errno;
  while (kw_keys_waiting()) {
    const unsigned at = answered.load();
    const int num = ring[at % kRing].load();
    answered.store(at + 1);
    // As a handler runs with its own signal held: the same key pressed again meanwhile waits for
    // this answer to be written whole, the other one may cut into it.
    const t_held_signals held({num});
    kw_answer_key(num);
  }
  errno = error;
  return true;
}

bool kw_keys_waiting() {
  return answered.load() != recorded.load();
}

void kw_answer_key(int num) {
  if (key_answer != nullptr) key_answer(num);
}

namespace {

// Ctrl-\ leaves the write waiting.
void wake_the_write(int num) {
  const int fd = write_to_wake.load();
  if (num != SIGINT || fd == -1) return;
  const int error = errno;
  kw_make_non_blocking(fd);
  errno = error;
}

}  // namespace
