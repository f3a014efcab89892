// The one shell state record.
#pragma once

#include <vector>

#include "data/line_run.h"
#include "env/env.h"

// What a line leaves the shell to do.
enum class t_outcome { next_line, stop_shell };

// What the stages ask of where the lines come from. The source of the lines is one, and the
// shell hands it to the record before the first line; without it, no line follows and nothing
// is to be given back.
class t_line_feed {
 public:
  // Whether the last command line handed out is known to be the last of all.
  virtual bool nothing_follows() const { return false; }
  // Puts standard input just after the last line the shell used. Called before a program is
  // started and when the shell ends: whatever reads standard input next finds its bytes there.
  virtual void give_back() {}
  // Whether a person is shown prompts and "exit".
  virtual bool prompts() const { return false; }
  // A program of the line ended or stopped by a signal: the terminal's modes it left are no
  // setting of the person's, and are not kept.
  virtual void program_signalled() {}
  // Ctrl-C or Ctrl-\ ended the line's programs where the shell did not see the key: what was
  // pasted ahead goes, as the terminal throws away what was typed ahead.
  virtual void key_ended_programs() {}

 protected:
  ~t_line_feed() = default;
};

// The feed of a record that was handed no source.
t_line_feed &kw_no_lines();

struct t_data {
  t_line_feed *input = &kw_no_lines();
  t_env_store env;
  t_line_run line;  // the line being run
  int exit_code = 0;
};

t_data &kw_get_data();
