// File names as words of the line. There is no escape character, so a name that holds a space,
// an operator, a "$" or a quote is put between quotes, in pieces where one kind will not do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A word that quote removal turns back into name: name itself when nothing in it needs quotes.
std::string kw_quoted_name(std::string_view name);
// The name a word stands for as far as it is typed: its quotes removed, one left open too.
std::string kw_name_of_word(std::string_view word);
// Where the word that ends at end begins: after the last space, operator or "$" outside quotes.
std::size_t kw_word_start(std::string_view line, std::size_t end);

// Has the editor quote every file name it puts in through kw_quoted_name, and find the words to
// complete with the shell's quotes.
void kw_quoting_setup();
// Each file name the editor puts in until the next completion begins with skip bytes that are
// not to be put in: what is already in the line before the part it replaces, and what was added
// to keep the editor from reading the name otherwise than the shell does.
void kw_skip_in_matches(std::size_t skip);
