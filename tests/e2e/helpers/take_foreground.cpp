// Puts itself into a process group of its own, makes that group the foreground of the terminal
// on its standard input and ends, as a program with job control that is killed leaves things.
// Status 0 once the terminal's foreground was its group.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main() {
  // A background group that changes the foreground is stopped by SIGTTOU unless it ignores it.
  signal(SIGTTOU, SIG_IGN);
  if (setpgid(0, 0) != 0 || tcsetpgrp(0, getpgrp()) != 0 || tcgetpgrp(0) != getpgrp()) {
    std::perror("take_foreground");
    return 1;
  }
  return 0;
}
