#include "script_maker.h"

#include <array>
#include <set>
#include <string_view>
#include <vector>

namespace vorn_fuzz {
namespace {

using t_random = std::mt19937_64;

int pick(t_random &random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

bool chance(t_random &random, double p) {
  return std::bernoulli_distribution(p)(random);
}

template <typename T, std::size_t N>
const T &one_of(t_random &random, const std::array<T, N> &choices) {
  return choices[static_cast<std::size_t>(pick(random, 0, static_cast<int>(N) - 1))];
}

// A delimiter as written and the line that ends its document.
struct t_delimiter {
  std::string_view written;
  std::string_view line;
};

constexpr std::array<t_delimiter, 6> kDelimiters = {
    {{"E", "E"}, {"EOF", "EOF"}, {"'Q'", "Q"}, {"\"Z\"", "Z"}, {"x'y'", "xy"}, {"END", "END"}}};

// Targets of "<": files that exist, one that does not, a directory, a file nobody may read, and
// a FIFO whose writer comes only once the shell waits for it, at most once in a line.
constexpr std::array<std::string_view, 7> kInputs = {
    "in1", "in2", "missing", "dir", "/proc/sys/vm/compact_memory", "fi", "in1"};
// Targets of ">" and ">>" that no other command of the line reads: a directory, a file in a
// directory that does not exist, a file nobody may write, /dev/null, and FIFOs, one with a
// reader from the start, one whose reader comes only once the shell waits for it.
constexpr std::array<std::string_view, 6> kSharedOutputs = {"dir",       "nodir/x", "/proc/version",
                                                            "/dev/null", "fr",      "fw"};
// Files a line writes: each at most once in a line, and not read in the line that writes it,
// for the order of two commands running side by side would show.
constexpr std::array<std::string_view, 2> kOwnOutputs = {"o1", "o2"};

constexpr std::array<std::string_view, 10> kWords = {
    "w", "word", "'two  words'", "\"$V1\"", "\"$V2\"x", "'$V1'", "$?", "\"a|b\"", "'>'", "\"$?\""};

class t_maker {
 public:
  t_maker(t_random &random, const t_script_names &names) : random_(random), names_(names) {
    const int style = pick(random_, 0, 9);
    ends_ = style < 4 ? "n" : style < 6 ? "rn" : style < 7 ? "r" : "mixed";
  }

  t_script make() {
    const int lines = pick(random_, 1, 8);
    for (int i = 0; i < lines; ++i) line();
    if (chance(random_, 0.05)) add_line("exit " + std::to_string(pick(random_, 0, 3)));
    return script_;
  }

 private:
  void line() {
    const int kind = pick(random_, 0, 19);
    if (kind < 13) return pipeline();
    if (kind < 15) return long_line();
    if (kind < 16) return data_for_head();
    if (kind < 18) return refused_line();
    if (kind < 19)
      return add_line(one_of(
          random_, std::array<std::string, 3>{"pwd", "cd dir", "cd " + names_.work.string()}));
    add_line("");
  }

  // One to five commands; the bodies of their documents follow the line, in order.
  void pipeline() {
    new_line();
    const int stages = pick(random_, 1, 5);
    std::string text;
    for (int i = 0; i < stages; ++i) {
      if (i > 0) text += one_of(random_, std::array<std::string_view, 3>{" | ", "|", " |"});
      text += stage(i == 0);
    }
    // The status of a pipeline is its last program's: one before a last built-in may or may not
    // have written into its pipe before the reader was gone, and would die of SIGPIPE or not.
    if (program_before_ && !last_is_program_) text += " | wc -c";
    add_line(text);
    add_bodies();
  }

  std::string stage(bool first) {
    std::vector<std::string> words;
    const int kind = pick(random_, 0, 19);
    bool program = false;
    if (kind < 6) {
      words = echo_words();
    } else if (kind < 16) {
      program = true;
      words = program_words();
    } else if (kind < 18) {
      words = {
          one_of(random_, std::array<std::string, 6>{"pwd", "env", "export V4=four", "unset V1",
                                                     "export V2+=more", "export"})};
    } else {
      words = {"nosuchprogram"};
    }
    // A program at the start of a pipeline always has an input of its own: the shell's standard
    // input holds the rest of the script.
    program_before_ = program_before_ || last_is_program_;
    last_is_program_ = program;
    std::vector<std::string> redirections;
    if ((first && program) || chance(random_, 0.3)) redirections.push_back(input());
    if (chance(random_, 0.2)) redirections.push_back(input());
    for (int n = pick(random_, 0, 2); n > 0; --n) redirections.push_back(output());
    // Anywhere among the words, but in the order they were made: their documents follow the
    // line in that order.
    int after = 0;
    for (std::string &r : redirections) {
      after = pick(random_, after, static_cast<int>(words.size()));
      words.insert(words.begin() + after++, std::move(r));
    }
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
    return text;
  }

  std::vector<std::string> echo_words() {
    std::vector<std::string> words = {"echo"};
    if (chance(random_, 0.2)) words.emplace_back("-n");
    for (int n = pick(random_, 0, 4); n > 0; --n) words.emplace_back(one_of(random_, kWords));
    return words;
  }

  std::vector<std::string> program_words() {
    switch (pick(random_, 0, 3)) {
      case 0:
        return {"cat"};
      case 1:
        return {"head", "-c", std::to_string(pick(random_, 0, 20))};
      case 2:
        return {"wc", "-c"};
      default:
        return {"tr", "a-z", "A-Z"};
    }
  }

  // A here-document half the time; a file or FIFO otherwise, but not a file the line writes.
  std::string input() {
    if (chance(random_, 0.5)) return heredoc();
    std::string target(one_of(random_, kInputs));
    if (chance(random_, 0.15) && !written_.contains("o1")) target = "o1";
    // Two readers of one FIFO share what its writers gave them both: which gets what is a race.
    if (target == "fi" && read_.contains(target)) target = "in1";
    read_.insert(target);
    return "< " + target;
  }

  std::string output() {
    const std::string op = chance(random_, 0.7) ? "> " : ">> ";
    const std::string_view own = one_of(random_, kOwnOutputs);
    if (chance(random_, 0.4) && !written_.contains(own) && !read_.contains(own)) {
      written_.emplace(own);
      return op + std::string(own);
    }
    return op + std::string(one_of(random_, kSharedOutputs));
  }

  std::string heredoc() {
    const t_delimiter &delimiter = one_of(random_, kDelimiters);
    documents_.push_back(delimiter);
    return (chance(random_, 0.3) ? "<<" : "<< ") + std::string(delimiter.written);
  }

  // Each body line would create a marker of its own if it ran.
  void add_bodies() {
    for (const t_delimiter &delimiter : documents_) {
      for (int n = pick(random_, 0, 3); n > 0; --n) add_line(marker_line());
      add_line(std::string(delimiter.line));
    }
  }

  std::string marker_line() {
    const std::string marker = (names_.markers / ("m" + std::to_string(++markers_))).string();
    switch (pick(random_, 0, 2)) {
      case 0:
        return "touch " + marker;
      case 1:
        return "echo ran > " + marker;
      default:
        return "echo ran | cat >> " + marker;
    }
  }

  // A line of 1 KB to 300 KB, or now and then 4 to 24 MB, with or without a document.
  void long_line() {
    const bool huge = !huge_made_ && chance(random_, 0.08);
    huge_made_ = huge_made_ || huge;
    const std::size_t size = huge ? static_cast<std::size_t>(pick(random_, 4, 24)) << 20
                                  : static_cast<std::size_t>(pick(random_, 1, 300)) << 10;
    // A huge line is one word: each word costs the shell an allocation or more.
    const bool spaced = !huge && chance(random_, 0.5);
    std::string filler;
    filler.reserve(size + 8);
    filler += ' ';
    while (filler.size() < size) filler += spaced ? "word " : "xxxxxxxx";
    new_line();
    // The words go to echo, whose output nobody sees: the line costs its reading, not its run.
    switch (pick(random_, 0, 2)) {
      case 0:
        add_line("echo" + filler + " > /dev/null");
        break;
      case 1:
        add_line("echo " + heredoc() + " > /dev/null" + filler);
        break;
      default:
        add_line("echo a" + filler + " | cat " + heredoc() + " | wc -c");
    }
    add_bodies();
  }

  // `head -c N` reads the line after it, which the shell must leave there; without the script
  // on its standard input, that line runs instead.
  void data_for_head() {
    const std::string data = "echo data-" + std::to_string(pick(random_, 0, 99));
    const std::string end = line_end();
    add_line("head -c " + std::to_string(data.size() + end.size()));
    script_.text += data + end;
    script_.reads_standard_input = true;
  }

  // Refused before anything of it is looked at for documents: it holds no "<".
  void refused_line() {
    add_line(
        one_of(random_, std::array<std::string_view, 5>{"echo 'unclosed", "| cat", "echo a || cat",
                                                        "echo \"open", "echo >>> x"}));
  }

  void new_line() {
    program_before_ = false;
    last_is_program_ = false;
    written_.clear();
    read_.clear();
    documents_.clear();
  }

  void add_line(std::string_view text) {
    script_.text.append(text);
    script_.text += line_end();
    script_.longest_line = std::max(script_.longest_line, text.size());
  }

  std::string line_end() {
    std::string_view style = ends_;
    if (style == "mixed") style = one_of(random_, std::array<std::string_view, 3>{"n", "rn", "r"});
    return style == "n" ? "\n" : style == "rn" ? "\r\n" : "\r";
  }

  t_random &random_;
  const t_script_names &names_;
  std::string_view ends_;
  t_script script_;
  // The files the line being made writes and reads.
  std::set<std::string, std::less<>> written_;
  std::set<std::string, std::less<>> read_;
  std::vector<t_delimiter> documents_;
  // Of the stages made so far of the line: whether one before the last is a program, and
  // whether the last is.
  bool program_before_ = false;
  bool last_is_program_ = false;
  int markers_ = 0;
  bool huge_made_ = false;
};

}  // namespace

t_script make_script(std::mt19937_64 &random, const t_script_names &names) {
  return t_maker(random, names).make();
}

}  // namespace vorn_fuzz
