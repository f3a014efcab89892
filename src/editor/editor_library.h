// The line editor's shared library, loaded only when a terminal needs it: a start off a
// terminal neither maps its two libraries nor binds their symbols, which keeps it as quick as
// the quickest shells'.
#pragma once

#include <cstdio>
// clang-format off: Readline's headers use FILE without including <cstdio>.
#include <readline/history.h>
#include <readline/readline.h>
// clang-format on

// Every function and variable of the editor the shell uses: all of them its documented interface,
// which its installed headers declare.
// clang-format off
#define KW_EDITOR_SYMBOLS(X)                                                                    \
  X(readline) X(add_history) X(rl_bind_keyseq_in_map) X(rl_redisplay) X(rl_replace_line)        \
  X(rl_on_new_line) X(rl_forced_update_display) X(rl_crlf) X(rl_read_key) X(rl_getc)            \
  X(rl_stuff_char) X(rl_pending_signal) X(rl_insert_text) X(rl_execute_next)                    \
  X(rl_display_match_list) X(rl_ding) X(rl_completion_matches)                                  \
  X(rl_filename_completion_function) X(rl_getc_function) X(rl_pre_input_hook)                   \
  X(rl_line_buffer) X(rl_outstream) X(rl_completion_quote_character)                            \
  X(rl_completion_query_items) X(rl_attempted_completion_function)                              \
  X(rl_attempted_completion_over) X(rl_completion_display_matches_hook)                         \
  X(rl_filename_quoting_function) X(rl_filename_quote_characters)                               \
  X(rl_completer_word_break_characters) X(rl_completer_quote_characters)                        \
  X(rl_char_is_quoted_p) X(rl_point) X(rl_filename_completion_desired)                          \
  X(emacs_standard_keymap) X(vi_insertion_keymap) X(vi_movement_keymap)                         \
  X(rl_check_signals) X(rl_reset_screen_size) X(rl_instream) X(rl_newline) X(rl_undo_list)      \
  X(where_history) X(history_length) X(rl_done) X(rl_catch_signals) X(rl_echo_signal_char)    \
  X(rl_free_line_state) X(rl_cleanup_after_signal) X(rl_reset_after_signal)
// clang-format on

// Each under its own name: a function as a pointer to call, a variable as a pointer to it.
struct t_editor_library {
#define KW_EDITOR_ADDRESS(name) decltype(&::name) name = nullptr;
  KW_EDITOR_SYMBOLS(KW_EDITOR_ADDRESS)
#undef KW_EDITOR_ADDRESS
};

// Loads the library and finds every symbol, once: null then, or else the loader's reason, valid
// until its next call. Off a terminal it is never called.
const char *kw_load_editor_library();
// The symbols found; only after kw_load_editor_library succeeded. Safe in a signal handler.
const t_editor_library &kw_editor_library();
