// The list of choices that Tab Tab and Meta-? show, and the question before a long one.
#pragma once

// The editor's display of matches[1] to matches[count] (matches[0] is what they share), the
// widest longest bytes wide. A Ctrl-C while it waits for an answer, to its own question or to
// the editor's pager, ends the question: the shell has drawn a fresh prompt, and the key typed
// next is the first of the new line. The editor then releases the matches as after any display.
void kw_show_choices(char **matches, int count, int longest);

// Ctrl-C cleared the line at the prompt: a question the line editor asks about that line is over.
void kw_note_prompt_interrupt();
