#include "completion/choices.h"

#include <cstdio>

#include "editor/editor_library.h"

namespace {

// How many times Ctrl-C has cleared the line at the prompt.
unsigned prompt_interrupts = 0;

unsigned kw_prompt_interrupts() {
  return prompt_interrupts;
}

// Ctrl-G, the editor's key to give up what it is doing.
constexpr int kAbortKey = 7;
constexpr int kRubout = 0x7f;

enum class t_answer { yes, no, interrupted };

// For as long as it lives the editor reads its keys through kw_answer_key, which answers "no"
// for it once a Ctrl-C has cleared the line: the editor's own pager goes on otherwise, and on
// Ctrl-G or the end of input it jumps out of this code and loses the matches.
class t_answer_keys {
 public:
  t_answer_keys();
  t_answer_keys(const t_answer_keys &) = delete;
  t_answer_keys &operator=(const t_answer_keys &) = delete;
  ~t_answer_keys();

  bool interrupted() const { return kw_prompt_interrupts() != interrupts_; }
  int read(FILE *stream) const;

 private:
  unsigned interrupts_;
  rl_getc_func_t *reader_;
};

// The one the editor's key reader stands for: it can be handed no state of its own.
const t_answer_keys *answer_keys = nullptr;

int kw_answer_key(FILE *stream);
t_answer kw_ask_to_show(int count, const t_answer_keys &keys);

}  // namespace

void kw_note_prompt_interrupt() {
  ++prompt_interrupts;
}

void kw_show_choices(char **matches, int count, int longest) {
  const t_editor_library &editor = kw_editor_library();
  const t_answer_keys keys;
  const int query_items = *editor.rl_completion_query_items;
  if (query_items > 0 && count >= query_items) {
    const t_answer answer = kw_ask_to_show(count, keys);
    if (answer == t_answer::interrupted) return;
    if (answer == t_answer::no) {
      editor.rl_crlf();
      editor.rl_forced_update_display();
      return;
    }
  }
  editor.rl_display_match_list(matches, count, longest);
  editor.rl_forced_update_display();
}

namespace {

t_answer_keys::t_answer_keys()
    : interrupts_(kw_prompt_interrupts()), reader_(*kw_editor_library().rl_getc_function) {
  answer_keys = this;
  *kw_editor_library().rl_getc_function = kw_answer_key;
}

t_answer_keys::~t_answer_keys() {
  *kw_editor_library().rl_getc_function = reader_;
  answer_keys = nullptr;
}

// A key read after a Ctrl-C belongs to the fresh line. The terminal sends the signal before it
// hands on a key typed after it, so the shell has seen to the key by then. The end of
// input needs no keeping: a read gives it again.
int t_answer_keys::read(FILE *stream) const {
  const int key = reader_(stream);
  const t_editor_library &editor = kw_editor_library();
  if (interrupted()) {
    if (key >= 0) editor.rl_stuff_char(key);
    return 'n';
  }
  return key == kAbortKey || key < 0 ? 'n' : key;
}

int kw_answer_key(FILE *stream) {
  return answer_keys->read(stream);
}

// The editor's question, with its answers.
t_answer kw_ask_to_show(int count, const t_answer_keys &keys) {
  const t_editor_library &editor = kw_editor_library();
  editor.rl_crlf();
  std::fprintf(*editor.rl_outstream, "Display all %d possibilities? (y or n)", count);
  std::fflush(*editor.rl_outstream);
  while (true) {
    const int key = editor.rl_read_key();
    if (keys.interrupted()) return t_answer::interrupted;
    if (key == 'y' || key == 'Y' || key == ' ') return t_answer::yes;
    if (key == 'n' || key == 'N' || key == kRubout) return t_answer::no;
    editor.rl_ding();
  }
}

}  // namespace
