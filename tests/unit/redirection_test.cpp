#include "redirection/redirection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "address_space.h"
#include "cmd/cmd.h"
#include "data/data.h"
#include "expand/env_fill.h"
#include "format/format.h"
#include "input/source.h"
#include "libkwx_capture.h"
#include "parse/parse.h"
#include "redirection/heredoc.h"
#include "test_files.h"
#include "typed_input.h"

namespace {

using vorn_test::read_all;

std::string file_text(const std::string &name) {
  std::ostringstream bytes;
  bytes << std::ifstream(name, std::ios::binary).rdbuf();
  return bytes.str();
}

// Each walk starts in a fresh directory holding the files in ("data\n"), old ("old\n") and
// the directory dir.
struct t_walk_case {
  std::vector<std::string> words;
  t_redirected result;
  std::string error;                 // standard error, exact
  std::optional<std::string> input;  // read through the input redirection; none: no redirection
  bool output;                       // "X" is then written through the output redirection
  std::map<std::string, std::string> files;  // contents afterwards
  std::vector<std::string> absent;
};

void PrintTo(const t_walk_case &c, std::ostream *os) {
  for (const std::string &word : c.words) *os << '[' << word << ']';
}

constexpr t_redirected kDone = t_redirected::done;
constexpr t_redirected kDropped = t_redirected::cmd_dropped;

class SetRedirection : public testing::TestWithParam<t_walk_case> {
 protected:
  void SetUp() override {
    std::ofstream("in") << "data\n";
    std::ofstream("old") << "old\n";
    std::filesystem::create_directory("dir");
  }

  t_entered_temp_dir dir_;
};

TEST_P(SetRedirection, PerformsTheOperatorsLeftToRight) {
  const t_walk_case &c = GetParam();
  t_data data;
  // A status no walk sets, so that one left alone shows.
  constexpr int kEarlierStatus = 77;
  data.exit_code = kEarlierStatus;
  std::string text;
  for (const std::string &word : c.words) text += (text.empty() ? "" : " ") + word;
  t_cmd cmd = kw_cmd_parser(text);
  std::optional<t_redirected> result;
  const std::string error = capture(2, [&] { result = kw_set_redirection(data, cmd); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(error, c.error);
  // A failed file records 1; a walk that went through leaves the status alone.
  EXPECT_EQ(data.exit_code, c.result == t_redirected::cmd_dropped ? 1 : kEarlierStatus);
  if (c.input) {
    ASSERT_GT(cmd.fd_in.redirected.get(), 2);
    EXPECT_EQ(read_all(cmd.fd_in.redirected.get()), *c.input);
  } else {
    EXPECT_EQ(cmd.fd_in.redirected.get(), -1);
  }
  if (c.output) {
    ASSERT_GT(cmd.fd_out.redirected.get(), 2);
    ASSERT_EQ(write(cmd.fd_out.redirected.get(), "X", 1), 1);
  } else {
    EXPECT_EQ(cmd.fd_out.redirected.get(), -1);
  }
  EXPECT_FALSE(cmd.fd_in.piped);
  EXPECT_FALSE(cmd.fd_out.piped);
  for (const auto &[name, content] : c.files) EXPECT_EQ(file_text(name), content) << name;
  for (const std::string &name : c.absent) EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Words, SetRedirection,
    testing::Values(
        t_walk_case{{}, kDone, "", std::nullopt, false, {}, {}},
        t_walk_case{{"cat"}, kDone, "", std::nullopt, false, {}, {}},
        t_walk_case{{"cat", "<", "in"}, kDone, "", "data\n", false, {}, {}},
        t_walk_case{{"<", "in", "cat"}, kDone, "", "data\n", false, {}, {}},
        t_walk_case{{"cat", ">", "old"}, kDone, "", std::nullopt, true, {{"old", "X"}}, {}},
        t_walk_case{{"cat", ">>", "old"}, kDone, "", std::nullopt, true, {{"old", "old\nX"}}, {}},
        t_walk_case{{"cat", ">>", "new"}, kDone, "", std::nullopt, true, {{"new", "X"}}, {}},
        // The last redirection of a direction is used; every earlier one was performed.
        t_walk_case{{"echo", "hi", ">", "a", ">", "b"},
                    kDone,
                    "",
                    std::nullopt,
                    true,
                    {{"a", ""}, {"b", "X"}},
                    {}},
        t_walk_case{{"cat", "<", "old", "<", "in"}, kDone, "", "data\n", false, {}, {}},
        t_walk_case{{"cat", ">", "old", ">>", "in"},
                    kDone,
                    "",
                    std::nullopt,
                    true,
                    {{"old", ""}, {"in", "data\nX"}},
                    {}},
        t_walk_case{{"cat", "<", "in", ">", "out"}, kDone, "", "data\n", true, {{"out", "X"}}, {}},
        // A failure stops the walk: later files are not touched, earlier ones were.
        t_walk_case{{"cat", "<", "missing", ">", "out"},
                    kDropped,
                    "vorn: missing: No such file or directory\n",
                    std::nullopt,
                    false,
                    {},
                    {"out"}},
        t_walk_case{{"cat", ">", "out", "<", "missing"},
                    kDropped,
                    "vorn: missing: No such file or directory\n",
                    std::nullopt,
                    true,
                    {{"out", "X"}},
                    {}},
        t_walk_case{{"cat", "<", "dir"},
                    kDropped,
                    "vorn: dir: Permission denied\n",
                    std::nullopt,
                    false,
                    {},
                    {}},
        t_walk_case{{"cat", ">", "dir"},
                    kDropped,
                    "vorn: dir: Permission denied\n",
                    std::nullopt,
                    false,
                    {},
                    {}},
        t_walk_case{{"cat", ">>", "dir"},
                    kDropped,
                    "vorn: dir: Permission denied\n",
                    std::nullopt,
                    false,
                    {},
                    {}},
        t_walk_case{{"cat", ">", "no/f"},
                    kDropped,
                    "vorn: no/f: Permission denied\n",
                    std::nullopt,
                    false,
                    {},
                    {}},
        t_walk_case{{"cat", "<", "\"missing file\""},
                    kDropped,
                    "vorn: missing file: No such file or directory\n",
                    std::nullopt,
                    false,
                    {},
                    {}},
        // Targets lose their quotes; quoted words are never operators.
        t_walk_case{{"cat", ">", "\"a b\""}, kDone, "", std::nullopt, true, {{"a b", "X"}}, {}},
        t_walk_case{
            {"echo", "a", ">", "'>'", "b"}, kDone, "", std::nullopt, true, {{">", "X"}}, {"b"}},
        t_walk_case{{"cat", "'>'", "f"}, kDone, "", std::nullopt, false, {}, {"f"}},
        t_walk_case{{"cat", "\">>\"", "f"}, kDone, "", std::nullopt, false, {}, {"f"}},
        // Only exact operators count.
        t_walk_case{{"cat", "<>", "f"}, kDone, "", std::nullopt, false, {}, {"f"}},
        t_walk_case{{"cat", ">f"}, kDone, "", std::nullopt, false, {}, {"f"}},
        // An operator with no word after it has no target.
        t_walk_case{{"cat", ">"}, kDone, "", std::nullopt, false, {}, {}},
        // An unquoted target that is an operator is one again in the next step.
        t_walk_case{
            {"x", ">", ">", "out"}, kDone, "", std::nullopt, true, {{">", ""}, {"out", "X"}}, {}}));

class Heredoc : public testing::Test {
 protected:
  Heredoc() {
    add_sort(data_.env, t_env{"V", "value", false});
    add_sort(data_.env, t_env{"W", "EOF", false});
  }

  // Reads the document for stop, then a second one that runs to the end of input, and gives
  // both bodies and what was written on standard output.
  struct t_documents {
    std::optional<std::string> first;
    std::optional<std::string> rest;
    std::string prompts;
  };
  t_documents read_documents(const std::string &typed, const std::string &stop) {
    const t_typed_input in(typed);
    t_documents documents;
    documents.prompts = capture(1, [&] {
      documents.first = read_document(stop);
      documents.rest = read_document("\x01 never typed");
    });
    return documents;
  }

  std::optional<std::string> read_document(const std::string &stop) {
    const t_opened document = kw_heredoc(data_, stop);
    EXPECT_FALSE(kw_reads_terminal_document());
    if (document.how == t_opening::interrupted) return std::nullopt;
    EXPECT_EQ(fcntl(document.fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    return read_all(document.fd.get());
  }

  t_data data_;
};

struct t_heredoc_case {
  std::string typed;
  std::string stop;
  std::string first;
  std::string rest;
  std::string prompts;
};

void PrintTo(const t_heredoc_case &c, std::ostream *os) {
  *os << testing::PrintToString(c.typed) << " up to " << testing::PrintToString(c.stop);
}

class HeredocCases : public Heredoc, public testing::WithParamInterface<t_heredoc_case> {};

TEST_P(HeredocCases, ReadsUpToTheDelimiter) {
  const t_heredoc_case &c = GetParam();
  const t_documents documents = read_documents(c.typed, c.stop);
  EXPECT_EQ(documents.first, c.first);
  EXPECT_EQ(documents.rest, c.rest);
  EXPECT_EQ(documents.prompts, c.prompts);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, HeredocCases,
    testing::Values(t_heredoc_case{"one\n$V\nEOF\n", "EOF", "one\nvalue\n", "", "> > > > "},
                    t_heredoc_case{"", "EOF", "", "", "> > "},
                    t_heredoc_case{"EOF\n", "EOF", "", "", "> > "},
                    // Lines read past the delimiter are the next document's.
                    t_heredoc_case{"a\nA\nb\nc\n", "A", "a\n", "b\nc\n", "> > > > > "},
                    // The delimiter is compared before expansion.
                    t_heredoc_case{"$W\nEOF\n", "EOF", "EOF\n", "", "> > > "},
                    t_heredoc_case{"x $V\n$V\n", "value", "x value\nvalue\n", "", "> > > > "},
                    // An empty delimiter ends the document at the first empty line.
                    t_heredoc_case{"x\n\ny\n", "", "x\n", "y\n", "> > > > "},
                    // A line cut off by the end of input keeps all of its characters.
                    t_heredoc_case{"a\nEOF", "EOF", "a\n", "", "> > > "},
                    t_heredoc_case{"a\nEO", "EOF", "a\nEO\n", "", "> > > > "},
                    // Only the newline is removed, never another character.
                    t_heredoc_case{"EOF \n EOF\nEOF\n", "EOF", "EOF \n EOF\n", "", "> > > > "}));

TEST_F(Heredoc, StoresABodyLargerThanAnyPipe) {
  std::string typed;
  for (int i = 0; i < 40000; ++i) typed += std::string(39, static_cast<char>('a' + i % 26)) + "\n";
  typed += "EOF\n";
  const t_typed_input in(typed);
  std::optional<std::string> body;
  capture(1, [&] { body = read_document("EOF"); });
  EXPECT_EQ(body, typed.substr(0, typed.size() - 4));
}

// While it lives, only count new descriptors can be made.
class t_descriptors_left {
 public:
  explicit t_descriptors_left(int count) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = fcntl(0, F_DUPFD, 0);
    close(lowest_free);
    rlimit none = saved_;
    none.rlim_cur = static_cast<rlim_t>(lowest_free + count);
    setrlimit(RLIMIT_NOFILE, &none);
  }
  t_descriptors_left(const t_descriptors_left &) = delete;
  t_descriptors_left &operator=(const t_descriptors_left &) = delete;
  ~t_descriptors_left() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_;
};

// With no descriptor to spare for the file that would keep it, the document is still read up to
// its delimiter and thrown away with the reason: none of its lines may be taken for a command.
TEST_F(Heredoc, WithNoDescriptorToSpareTheDocumentIsReadAndThrownAway) {
  const t_typed_input in("a\nEOF\nnext\n");
  t_opened document;
  std::string prompts;
  const std::string error = capture(2, [&] {
    prompts = capture(1, [&] {
      const t_descriptors_left limit(0);
      document = kw_heredoc(data_, "EOF");
    });
  });
  EXPECT_EQ(document.how, t_opening::lost);
  EXPECT_EQ(prompts, "> > ");
  EXPECT_EQ(error, "vorn: memfd_create: Too many open files\n");
  EXPECT_FALSE(kw_reads_terminal_document());
  kw_input().give_back();
  EXPECT_EQ(read_all(0), "next\n");
}

// Off a terminal a document is read from standard input itself, with no duplicate to close:
// one descriptor to spare keeps it whole, and the input goes on after its delimiter.
TEST_F(Heredoc, OffATerminalOneDescriptorKeepsADocument) {
  const t_typed_input in("a\n$V\nEOF\nnext\n");
  t_opened document;
  const std::string prompts = capture(1, [&] {
    const t_descriptors_left limit(1);
    document = kw_heredoc(data_, "EOF");
  });
  ASSERT_EQ(document.how, t_opening::opened);
  EXPECT_EQ(read_all(document.fd.get()), "a\nvalue\n");
  document.fd.reset();
  EXPECT_EQ(prompts, "> > > ");
  EXPECT_FALSE(kw_reads_terminal_document());
  kw_input().give_back();
  EXPECT_EQ(read_all(0), "next\n");
}

// A failed allocation while a document is read is passed on only once the rest of the document
// has been read: none of its lines is left to be taken for a command.
TEST_F(Heredoc, AFailedAllocationStillReadsTheRestOfTheDocument) {
  if (kwx_test::heap_accounting_available()) GTEST_SKIP() << "the sanitizer reserves the space";
  const t_typed_input in("a\n" + std::string(size_t{64} << 20, 'x') + "\nb\nEOF\nnext\n");
  const int status = run_in_child([this] {
    bool failed = false;
    const std::string prompts = capture(1, [&] {
      cap_address_space(size_t{16} << 20);
      try {
        kw_heredoc(data_, "EOF");
      } catch (const std::bad_alloc &) {
        failed = true;
      }
    });
    if (!failed) _exit(3);
    if (prompts != "> > > > ") _exit(4);
    kw_input().give_back();
    if (read_all(0) != "next\n") _exit(5);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(Heredoc, ThrownAwayDocumentEndsAtItsDelimiter) {
  const t_typed_input in("a\nEOF\nnext\n");
  bool read = false;
  const std::string prompts = capture(1, [&] { read = kw_heredoc_thrown_away("EOF"); });
  EXPECT_TRUE(read);
  EXPECT_EQ(prompts, "> > ");
  kw_input().give_back();
  EXPECT_EQ(read_all(0), "next\n");
}

// A dropped line: the documents it has read already are passed over, the others read up to
// their delimiters and thrown away, left to right.
TEST_F(Heredoc, ADroppedLineThrowsAwayTheDocumentsItHasNotRead) {
  struct t_case {
    std::string typed;
    std::size_t read_first;  // documents read before the line is dropped
    std::string prompts;
    std::string left;
  };
  const std::string line = "cat << A << B | cat < x << 'C D' | cat > y";
  const std::string three = "a\nA\nb\nB\nc\nC D\nnext\n";
  const t_case cases[] = {
      {three, 0, "> > > > > > ", "next\n"},
      {three, 1, "> > > > > > ", "next\n"},
      {three, 3, "> > > > > > ", "next\n"},
      // The end of input ends every document after it.
      {"a\nA\n", 0, "> > > > ", ""},
  };
  for (const t_case &c : cases) {
    SCOPED_TRACE(c.typed + " after " + std::to_string(c.read_first));
    const t_typed_input in(c.typed);
    const std::string stops[] = {"A", "B", "C D"};
    const std::string prompts = capture(1, [&] {
      kw_heredoc_new_line();
      for (std::size_t i = 0; i < c.read_first; ++i) kw_heredoc(data_, stops[i]);
      kw_throw_away_unread_documents(line);
    });
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(kw_line_documents().taken, 3u);
    kw_input().give_back();
    EXPECT_EQ(read_all(0), c.left);
  }
}

// A dropped line whose shaped copy finds no memory: streamed through shaping and expansion into
// the finder, it throws away exactly the documents that the shaped line gives.
TEST_F(Heredoc, TheFinderFindsTheDocumentsOfTheShapedLine) {
  add_sort(data_.env, t_env{"OP", "<< W", false});
  add_sort(data_.env, t_env{"Q", "'", false});
  const std::string typed = "a\nA\nW\nEOF\nvalue\nB C\nB\nC\nPID\n2\n$\n<<\nnext\n";
  const std::string lines[] = {
      "cat << A",
      "cat<<A|cat <<W>out",
      "cat <<$W",
      "cat <<$W\"\" <<$V",
      "cat << 'B C'",
      "cat << \"B\"' 'C < in",
      "cat $OP\"\" << B",
      "cat \"<<\" A << $$",
      "cat << $? << $$ << $",
      "cat << $W$V",
      "echo $Q << $Q A",
      "echo $Q$Q\"\" << A",
      "echo $V $W << A",
      "cat '<<' A | cat \"$OP\" << '<<'",
      "cat << A << B | cat < x >> y << C",
  };
  for (const std::string &line : lines) {
    SCOPED_TRACE(line);
    const auto left_after = [&](const auto &drop) {
      const t_typed_input in(typed);
      const std::string prompts = capture(1, [&] {
        kw_heredoc_new_line();
        drop();
      });
      kw_input().give_back();
      return prompts + "|" + read_all(0);
    };
    const std::string shaped =
        left_after([&] { kw_throw_away_unread_documents(kw_formater(data_, line)); });
    const std::string streamed = left_after([&] {
      t_document_finder finder;
      t_streamed_filler filler(data_, finder);
      kw_shape_into(line, filler);
      EXPECT_TRUE(filler.finish());
      EXPECT_TRUE(finder.finish());
    });
    EXPECT_EQ(streamed, shaped);
  }
}

// Once Ctrl-C ended a document of the line, what is typed next is a new line: a drop of the
// line reads nothing more. A document without a descriptor to read through ends the same way.
TEST_F(Heredoc, ADroppedLineReadsNothingAfterACtrlC) {
  const t_typed_input in("a\nA\nnext\n");
  const std::string prompts = capture(1, [&] {
    kw_heredoc_new_line();
    kw_heredoc_line_interrupted();
    kw_throw_away_unread_documents("cat << A | cat << B");
  });
  EXPECT_EQ(prompts, "");
  EXPECT_TRUE(kw_line_documents().interrupted);
  EXPECT_EQ(read_all(0), "a\nA\nnext\n");
}

TEST_F(Heredoc, LeavesNoDescriptorBehind) {
  const auto count_fds = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const t_typed_input in("a\nEOF\n");
  const auto before = count_fds();
  t_opened document;
  capture(1, [&] { document = kw_heredoc(data_, "EOF"); });
  ASSERT_GT(document.fd.get(), 2);
  EXPECT_EQ(count_fds(), before + 1);
}

}  // namespace
