// The shell's place at the terminal it reads from, and the terminal's modes around its lines.
#pragma once

#include <sys/types.h>
#include <termios.h>

// At a terminal the shell leads a process group of its own, which has the terminal's
// foreground: the keys reach the shell and what it runs, never the shell's parent.
class t_terminal_place {
 public:
  // Taken when standard input is a terminal whose foreground is the shell's group; a shell
  // started in the background waits until it is.
  explicit t_terminal_place(bool person);
  t_terminal_place(const t_terminal_place &) = delete;
  t_terminal_place &operator=(const t_terminal_place &) = delete;
  // The foreground goes back to the group that had it.
  ~t_terminal_place();

  bool taken() const { return previous_ != -1; }

 private:
  pid_t previous_ = -1;
};

// The modes a line was read in: put back once its programs are done when a signal ended or
// stopped one of them, which had no chance to put back what it changed. What a program that
// ended by itself left is kept: `stty` sets the modes for the lines after it.
class t_terminal_modes {
 public:
  // Takes the modes in force now, once the line is read.
  void save();
  void program_signalled() { signalled_ = true; }
  // Before the next line is read.
  void put_back();

 private:
  bool saved_ = false;
  bool signalled_ = false;
  termios modes_ = {};
};
