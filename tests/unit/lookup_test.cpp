#include "execution/lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "data/data.h"
#include "env/env.h"
#include "test_files.h"

namespace {

// PATH as the store holds it: absent, present without a value, or a value in which {d}
// stands for the temporary directory.
struct t_path {
  bool present;
  std::optional<std::string> value;
};

const t_path kNoPath{false, std::nullopt};
const t_path kPathWithoutValue{true, std::nullopt};
t_path path_of(std::string value) {
  return {true, std::move(value)};
}

struct t_lookup_case {
  std::string name;  // {d} stands for the temporary directory
  t_path path;
  std::optional<std::string> found;
  int status;  // 42 is the status from before the lookup
  std::string err;
};

void PrintTo(const t_lookup_case &c, std::ostream *os) {
  *os << "name: [" << c.name << "] PATH: [" << c.path.value.value_or("(none)") << "]";
}

// The temporary directory, also the working directory, holds:
//   bin1/prog, bin1/.hidden    executable       bin1/shadow   not executable
//   bin2/prog, bin2/shadow, bin2/only2   executable
//   run   executable           local   not executable
class Lookup : public testing::TestWithParam<t_lookup_case> {
 protected:
  Lookup() {
    for (const char *file :
         {"bin1/prog", "bin1/.hidden", "bin2/prog", "bin2/shadow", "bin2/only2", "run"})
      make_file(file, std::filesystem::perms::owner_all);
    for (const char *file : {"bin1/shadow", "local"})
      make_file(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  std::string in_dir(std::string text) const {
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
      text.replace(at, 3, dir_.path().string());
    return text;
  }

 private:
  void make_file(const std::string &relative, std::filesystem::perms perms) {
    std::filesystem::path file = dir_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    std::filesystem::permissions(file, perms);
  }

  t_entered_temp_dir dir_;
};

TEST_P(Lookup, FindsTheProgramOrSaysWhy) {
  const t_lookup_case &c = GetParam();
  t_data data;
  data.exit_code = 42;
  if (c.path.present) {
    std::optional<std::string> value;
    if (c.path.value) value = in_dir(*c.path.value);
    create_value_by_key("PATH", value, data.env);
  }
  std::optional<std::string> found;
  std::string err = capture(2, [&] { found = kw_get_executable(data, in_dir(c.name)); });
  std::optional<std::string> expected;
  if (c.found) expected = in_dir(*c.found);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(data.exit_code, c.status);
  EXPECT_EQ(err, in_dir(c.err));
}

const std::string kBoth = "{d}/bin1:{d}/bin2";

t_lookup_case not_found(std::string name, t_path path) {
  std::string err = "vorn: " + name + ": command not found\n";
  return {std::move(name), std::move(path), std::nullopt, 127, err};
}

INSTANTIATE_TEST_SUITE_P(
    Names, Lookup,
    testing::Values(
        // along PATH: the first entry, in PATH order, where the name may be run
        t_lookup_case{"prog", path_of(kBoth), "{d}/bin1/prog", 42, ""},
        t_lookup_case{"prog", path_of("{d}/bin2:{d}/bin1"), "{d}/bin2/prog", 42, ""},
        t_lookup_case{"shadow", path_of(kBoth), "{d}/bin2/shadow", 42, ""},
        t_lookup_case{"only2", path_of("{d}/missing::{d}/bin2"), "{d}/bin2/only2", 42, ""},
        t_lookup_case{"only2", path_of(":{d}/bin2:"), "{d}/bin2/only2", 42, ""},
        t_lookup_case{"prog", path_of("bin1"), "bin1/prog", 42, ""},
        t_lookup_case{"bin1/prog", path_of("{d}"), "{d}/bin1/prog", 42, ""},
        not_found("nothing", path_of(kBoth)), not_found("prog", kNoPath),
        not_found("prog", kPathWithoutValue), not_found("prog", path_of("")),
        not_found("prog", path_of("::")), not_found("local", path_of("{d}")),
        // an empty entry never stands for the working directory
        not_found("run", path_of(":{d}/bin1:")),
        // a name starting with "." or "/" is a path, never searched
        t_lookup_case{"{d}/bin1/prog", kNoPath, "{d}/bin1/prog", 42, ""},
        t_lookup_case{"./run", path_of(kBoth), "./run", 42, ""},
        t_lookup_case{"./bin1/../run", kNoPath, "./bin1/../run", 42, ""},
        t_lookup_case{"{d}/bin1", kNoPath, "{d}/bin1", 42, ""},
        t_lookup_case{"./local", path_of(kBoth), std::nullopt, 126,
                      "vorn: ./local: permission denied\n"},
        t_lookup_case{"./missing", path_of(kBoth), std::nullopt, 127,
                      "vorn: ./missing bash: No such file or directery\n"},
        t_lookup_case{".hidden", path_of(kBoth), std::nullopt, 127,
                      "vorn: .hidden bash: No such file or directery\n"},
        t_lookup_case{"{d}/nope", path_of(kBoth), std::nullopt, 127,
                      "vorn: {d}/nope bash: No such file or directery\n"}));

}  // namespace
