// Cost per byte of the stages a line goes through, on long generated lines: each stage before
// parsing alone, and the whole road of an echo line from the check to the built-in's output.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "data/data.h"
#include "env/env.h"
#include "execution/execution.h"
#include "expand/env_fill.h"
#include "format/format.h"
#include "parse/parse.h"
#include "prepare/prepare.h"
#include "syntax/syntax.h"

namespace {

// Words, quotes, operators with and without spaces, and references that end at a quote, a $
// or a ?, the way a name really ends in this language.
constexpr std::array<std::string_view, 10> fragments = {
    "echo plain words ",
    "\"double $HOME quoted\"  ",
    "'single $V | kept' ",
    "cat<in>out ",
    "| grep -v x>>log ",
    "$V$V\"$USER\" ",
    "a|b ",
    "$?x ",
    "word   spaced   out ",
    "'>' \"<<\" x<<EOF ",
};

std::string generated_line(std::size_t size) {
  std::string line = "start ";
  for (std::size_t i = 0; line.size() < size; ++i) line += fragments[i % fragments.size()];
  line += "end";
  return line;
}

// The 1 MB line of the shell benchmark: echo, words of seven letters, output to /dev/null.
std::string echo_line(std::size_t size) {
  std::string line = "echo ";
  while (line.size() < size) line += "wordsix ";
  line += "> /dev/null";
  return line;
}

t_data &bench_data() {
  static t_data data = [] {
    t_data made;
    add_sort(made.env, t_env{"HOME", "/home/user", true});
    add_sort(made.env, t_env{"USER", "user", true});
    add_sort(made.env, t_env{"V", "value", true});
    made.exit_code = 1;
    return made;
  }();
  return data;
}

using t_stage = std::size_t (*)(t_data &, const std::string &);

void stage_loop(benchmark::State &state, t_stage stage,
                std::string (*make_line)(std::size_t) = generated_line) {
  const std::string line = make_line(static_cast<std::size_t>(state.range(0)));
  t_data &data = bench_data();
  if (kw_syntax_verif(data, line) == t_syntax::refused) {
    state.SkipWithError("the generated line does not pass the syntax check");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(stage(data, line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

std::size_t syntax_check(t_data &data, const std::string &line) {
  return kw_syntax_verif(data, line) == t_syntax::refused ? 1 : 0;
}

std::size_t expansion(t_data &data, const std::string &line) {
  return kw_env_filler(data, line).size();
}

std::size_t formatting(t_data &data, const std::string &line) {
  return kw_formater(data, line).size();
}

std::size_t all_stages(t_data &data, const std::string &line) {
  if (kw_syntax_verif(data, line) == t_syntax::refused) return 0;
  return kw_formater(data, line).size();
}

// Parsed, prepared (its output file opened), run, and the records cleared, as the shell does
// per line.
std::size_t parse_and_run(t_data &data, const std::string &shaped) {
  std::size_t words = 0;
  data.line.cmds = kw_cmds_parser(shaped);
  if (kw_cmds_preparer(data) == t_prepared::ready) {
    words = data.line.cmds.empty() ? 0 : data.line.cmds.front().args.size();
    kw_cmds_executor(data);
  }
  data.line.cmds.clear();
  return words;
}

std::size_t parsing(t_data &data, const std::string &line) {
  return parse_and_run(data, kw_formater(data, line));
}

std::size_t whole_line(t_data &data, const std::string &line) {
  if (kw_syntax_verif(data, line) == t_syntax::refused) return 0;
  return parse_and_run(data, kw_formater(data, line));
}

void BM_SyntaxCheck(benchmark::State &state) {
  stage_loop(state, syntax_check);
}
void BM_Expansion(benchmark::State &state) {
  stage_loop(state, expansion);
}
void BM_FormatAndExpand(benchmark::State &state) {
  stage_loop(state, formatting);
}
void BM_AllStages(benchmark::State &state) {
  stage_loop(state, all_stages);
}
void BM_EchoLineShaped(benchmark::State &state) {
  stage_loop(state, formatting, echo_line);
}
void BM_EchoLineShapedParsedRun(benchmark::State &state) {
  stage_loop(state, parsing, echo_line);
}
void BM_EchoLineWhole(benchmark::State &state) {
  stage_loop(state, whole_line, echo_line);
}

// 10 KB, 100 KB and 1 MB: the bytes per second stay level when every stage is linear.
void line_sizes(benchmark::internal::Benchmark *bench) {
  for (int64_t size : {10 << 10, 100 << 10, 1 << 20}) bench->Arg(size);
}

BENCHMARK(BM_SyntaxCheck)->Apply(line_sizes);
BENCHMARK(BM_Expansion)->Apply(line_sizes);
BENCHMARK(BM_FormatAndExpand)->Apply(line_sizes);
BENCHMARK(BM_AllStages)->Apply(line_sizes);
BENCHMARK(BM_EchoLineShaped)->Apply(line_sizes);
BENCHMARK(BM_EchoLineShapedParsedRun)->Apply(line_sizes);
BENCHMARK(BM_EchoLineWhole)->Apply(line_sizes);

}  // namespace
