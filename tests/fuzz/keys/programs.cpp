#include "programs.h"

namespace vorn_fuzz {

// A word printed after a stop is typed as arithmetic: the echo of the line never shows it.
const std::vector<t_program> kSignalling = {
    {"sh -c 'kill -STOP 0'", 3},
    {"sh -c 'kill -TSTP 0'", 2},
    {"sh -c 'kill -TTIN 0'", 1},
    {"sh -c 'kill -TTOU 0'", 1},
    {"sh -c 'kill -HUP 0'", 2},
    {"sh -c 'kill -USR1 0'", 2},
    {"sh -c 'kill -ALRM 0'", 2},
    {"sh -c 'kill -INT 0'", 2},
    {"sh -c 'kill -QUIT 0'", 1},
    {"sh -c 'kill -TERM 0'", 1},
    {"sh -c 'kill -HUP 0' | cat", 1},
    {"sh -c 'kill -STOP $$; echo on-$((#))'", 3, "on-"},
    {"sh -c 'kill -TSTP $$; echo on-$((#))'", 2, "on-"},
    {"sh -c 'kill -TTIN $$; echo on-$((#))'", 1, "on-"},
    {"sh -c 'kill -TTOU $$; echo on-$((#))'", 1, "on-"},
    {"sh -c 'kill -STOP $$; echo on-$((#))' | cat", 1, "on-"},
    // Continued, a program still has the terminal: a stty that sets modes would stop it again.
    {"sh -c 'kill -STOP $$; stty $(stty -g); echo on-$((#))'", 1, "on-"},
    {"sh -c 'kill -TSTP 0; stty $(stty -g); echo on-$((#))'", 1, "on-"},
    // As a full-screen program stops at Ctrl-Z, once it has put the terminal back.
    {"sh -c 'trap \"kill -STOP $$\" TSTP; kill -TSTP $$; echo on-$((#))'", 2, "on-"},
    {"sh -c 'trap \"kill -STOP 0\" TSTP; kill -TSTP 0; echo on-$((#))'", 2, "on-"},
    {"sh -c 'stty -echo; trap \"stty echo; kill -STOP $$\" TSTP; kill -TSTP $$; echo on-$((#))'", 1,
     "on-"},
    // Modes that a signal left no time to put back.
    {"sh -c 'stty raw -echo; kill -9 $$'", 3},
    {"sh -c 'stty raw' | sh -c 'kill -9 $$'", 1},
    {"sh -c 'stty -echo -icanon -isig; kill -STOP $$; echo on-$((#))'", 2, "on-"},
    {"sh -c 'stty -echo; kill -TSTP $$'", 1},
    {"sh -c 'stty intr ^G; kill -INT $$'", 1},
    {"sh -c 'stty -isig; kill -HUP 0'", 1},
};

const std::vector<t_program> kSettings = {
    {"stty -echo", 2, {}, {.echo = false}},
    {"stty echo", 1, {}, {.echo = true}},
    {"stty -icanon", 2, {}, {.icanon = false}},
    {"stty icanon", 1, {}, {.icanon = true}},
    {"stty -isig", 2, {}, {.isig = false}},
    {"stty isig", 1, {}, {.isig = true}},
    {"stty intr ^G", 1, {}, {.intr = 7}},
    {"stty intr ^C", 1, {}, {.intr = 3}},
    {"stty raw -echo", 1, {}, {.echo = false, .icanon = false, .isig = false, .opost = false}},
    {"stty sane", 2, {}, {.echo = true, .icanon = true, .isig = true, .opost = true, .intr = 3}},
    {"sh -c 'stty -echo'", 1, {}, {.echo = false}},
    {"stty -isig | cat", 1, {}, {.isig = false}},
};

const std::vector<t_program> kHangups = {
    {"", 1},
    {"sh -c 'echo up-$((#)); exec sleep 1000'", 3, "up-"},
    {"sleep 1000 | sh -c 'echo up-$((#)); exec sleep 1000'", 2, "up-"},
    {"sh -c 'echo up-$((#)); kill -STOP $$; exec sleep 1000'", 2, "up-"},
    {"sh -c 'stty raw -echo; echo up-$((#)); exec sleep 1000'", 1, "up-"},
};

std::string with_number(std::string_view line, long number) {
  std::string numbered;
  for (const char c : line) {
    if (c == '#')
      numbered += std::to_string(number);
    else
      numbered += c;
  }
  return numbered;
}

}  // namespace vorn_fuzz
