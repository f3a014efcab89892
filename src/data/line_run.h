// The state of the line being run, in one record: what the keys find of it and what its stages
// leave for each other, from the moment it is read to the end of what it started. Each stage
// keeps its part here and reaches it through its own functions.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <optional>
#include <vector>

#include "cmd/cmd.h"
#include "utils/drop_watch.h"
#include "utils/reading_fd.h"

enum class t_line_state { none, runs, interrupted };
// Where a wait of the shell itself stands: an open or a write to a FIFO.
enum class t_wait_state { none, waiting, interrupted };

// The here-documents of the line that were taken from the input: read or thrown away to their
// end, left to right. Once Ctrl-C ended one, what is typed next is a new line.
struct t_line_documents {
  std::size_t taken = 0;
  bool interrupted = false;
};

// A started program: pid is what a hangup signals, 0 once it was waited for (a word the hangup's
// handler sees written whole); child and ended are the main flow's, for one that ended before
// its turn.
struct t_started {
  pid_t pid;
  pid_t child;
  std::optional<int> ended;
};

struct t_line_run {
  // The commands of the line, as parsed and then prepared; empty between lines.
  std::vector<t_cmd> cmds;
  t_line_state state = t_line_state::none;
  t_line_documents documents;
  // The descriptor a person's document is read from at a terminal; none while no document is
  // read there.
  t_reading_fd terminal_document = t_reading_fd::none();
  // Off a terminal, whether a key dropped the command line or the document being read.
  t_drop_watch drop_watch;
  t_wait_state wait = t_wait_state::none;
  // The descriptor a waiting write writes to; -1 while an open waits.
  int waiting_write = -1;
  // A key was passed on to the programs since the waiter was last done.
  bool children_signalled = false;
  // Grown and emptied only with the signals held, so that the hangup's handler never sees it
  // midway.
  std::vector<t_started> started;
  // The key a program of the line was ended by, SIGINT or SIGQUIT, while the shell waited.
  int ended_by_key = 0;
  // The most recently started child: 0 none, -1 a failed start, above 1 may be running. Read by
  // the hangup's handler, as is the group, 0 until the line's first program leads one.
  volatile sig_atomic_t last_child = 0;
  volatile sig_atomic_t group = 0;
  bool terminal_handed = false;
};

// The line being run (t_data::line), for the stages that are not handed the shell's state.
t_line_run &kw_line_run();
