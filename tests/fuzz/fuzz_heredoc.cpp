// Here-documents read from a file: the input's first line is the delimiter, the rest is what
// standard input holds. The document is every line before the delimiter line, each expanded
// over the small fixed store and ended by "\n"; a line ends at "\n", "\r" or the pair "\r\n",
// a last line without an end keeps all of its characters, 0 bytes are dropped from the lines,
// and nothing is left open.
#include <sys/mman.h>
#include <unistd.h>

#include "fixed_store.h"
#include "fuzz_support.h"
#include "input/source.h"
#include "redirection/heredoc.h"
#include "sandbox_rules.h"

namespace {

std::string expected_document(std::string input, const std::string &stop, const t_data &data);
std::string read_document(int fd);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_standard_input_and_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  const std::string_view text = fuzz::text_of(bytes, size);
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string stop = fuzz::line_of(bytes, newline);
  const std::string input(text.substr(newline + 1));
  t_data data = fuzz::data_with_store(7);

  const int file = memfd_create("input", 0);
  fuzz::check(write(file, input.data(), input.size()) == static_cast<ssize_t>(input.size()),
              "the input is written");
  lseek(file, 0, SEEK_SET);
  dup2(file, 0);
  close(file);
  const int free_before = fuzz::lowest_free_descriptor();

  t_opened document = kw_heredoc(data, stop);
  // The reader keeps what it read past the document: it goes back before the input is replaced.
  kw_input().give_back();
  fuzz::check(document.how == t_opening::opened && document.fd.get() > 2,
              "a document read to its end or its delimiter is kept");
  fuzz::check(!kw_reads_terminal_document(), "no document is being read afterwards");
  fuzz::check(read_document(document.fd.get()) == expected_document(input, stop, data),
              "the document holds the expanded lines before the delimiter");
  document.fd.reset();
  fuzz::check(fuzz::lowest_free_descriptor() == free_before, "no descriptor is left open");
  fuzz::quiet_standard_input_and_output();
  return 0;
}

namespace {

std::string expected_document(std::string input, const std::string &stop, const t_data &data) {
  std::string document;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t line_end = input.find_first_of("\n\r", at);
    const std::size_t end = line_end == std::string::npos ? input.size() : line_end;
    std::string line = input.substr(at, end - at);
    std::erase(line, '\0');
    at = input.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    // What the input ends with, without a line end, is a line only when it holds a character.
    if (line == stop || (line_end == std::string::npos && line.empty())) break;
    document += rules::expand(line, fuzz::fixed_store(), data.exit_code) + "\n";
  }
  return document;
}

std::string read_document(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  return bytes;
}

}  // namespace
