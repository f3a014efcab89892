#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

// Standard input that keeps the bounds of what was sent, each script piece one packet.
struct t_packet_case {
  const char *name;
  std::vector<std::string> packets;
  std::vector<std::pair<std::string, std::string>> lines;  // each line shown, and its output
};

void PrintTo(const t_packet_case &c, std::ostream *out) {
  *out << c.name;
}

class PacketInput : public testing::TestWithParam<t_packet_case> {};

// Every byte of every packet is a byte of the script, and the shell ends where the sender ends
// its input: a sequenced packet socket by its close, a datagram socket by an empty datagram.
TEST_P(PacketInput, RunsEveryLineAndEndsWithTheSender) {
  const t_packet_case &c = GetParam();
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  std::string expected;
  for (const auto &[line, output] : c.lines) expected += prompt + line + "\n" + output;
  expected += prompt + "exit\n";
  for (t_input_kind kind : {t_input_kind::seqpacket, t_input_kind::datagram}) {
    SCOPED_TRACE(kind == t_input_kind::seqpacket ? "seqpacket" : "datagram");
    t_script_shell shell(kind, {.directory = place.path()});
    for (const std::string &packet : c.packets) shell.feed(packet);
    const t_script_result result = shell.finish();
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketInput,
    testing::Values(
        t_packet_case{"SeveralLinesInAPacket",
                      {"echo one\necho two\necho three\n"},
                      {{"echo one", "one\n"}, {"echo two", "two\n"}, {"echo three", "three\n"}}},
        t_packet_case{"ALineAcrossPackets",
                      {"echo one\necho t", "w", "o\necho three", "\n"},
                      {{"echo one", "one\n"}, {"echo two", "two\n"}, {"echo three", "three\n"}}},
        t_packet_case{"ALastLineWithoutNewline",
                      {"echo one\n", "echo end"},
                      {{"echo one", "one\n"}, {"echo end", "end\n"}}},
        t_packet_case{"APacketLargerThanABlock",
                      {"echo " + std::string(100000, 'x') + "\necho end\n"},
                      {{"echo " + std::string(100000, 'x'), std::string(100000, 'x') + "\n"},
                       {"echo end", "end\n"}}},
        t_packet_case{"ADocumentAcrossPackets",
                      {"cat << EOF\nbo", "dy\nEOF\necho after\n"},
                      {{"cat << EOF", "> > body\n"}, {"echo after", "after\n"}}},
        // The input's end ends the document, and then the shell.
        t_packet_case{
            "ADocumentEndedByTheSender", {"cat << EOF\nbody\n"}, {{"cat << EOF", "> > body\n"}}},
        // A packet cannot be given back: the program gets the next packet, and the rest of its
        // line's packet is still the shell's.
        t_packet_case{"AProgramReadsTheNextPacket",
                      {"head -n 1\necho same packet\n", "for head\n", "echo after\n"},
                      {{"head -n 1", "for head\n"},
                       {"echo same packet", "same packet\n"},
                       {"echo after", "after\n"}}}),
    [](const testing::TestParamInfo<t_packet_case> &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
