/*
 * Runs a table of argument lists through ParseCommandLine and compares all six result fields for
 * each row. Rejected lines are rows like the accepted ones, so the test also pins what the parser
 * leaves in the other fields once it has found a problem.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Mode = CommandLine::Mode;
using Usage = CommandLine::Usage;

TEST(ParseCommandLine, TakesEachFormAndNamesWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    Mode mode;
    // Empty when neither option was given, which differs from false: "--run --no-recursive" gives
    // false, a bare "--run" gives no value. Of two contradicting options the first stays and the
    // second is the problem.
    std::optional<bool> recursive;
    const char* folder;
    Usage problem;
    // The argument at fault, as typed; empty for NoFolder, where there is none to name.
    const char* argument;
    // Not the same as Mode::Window: "-x" gives true, but "--bogus" and "--recursive /m" give false
    // in that mode.
    bool windowLine;
  } rows[] = {
      {{}, Mode::Window, {}, "", Usage::Fine, "", true},
      {{"/m"}, Mode::Window, {}, "/m", Usage::Fine, "", true},
      {{"--", "-odd"}, Mode::Window, {}, "-odd", Usage::Fine, "", true},
      {{"-x"}, Mode::Window, {}, "", Usage::UnknownOption, "-x", true},  // after Qt took its own
      {{"/a", "/b"}, Mode::Window, {}, "/a", Usage::Unexpected, "/b", true},
      {{"--help"}, Mode::Help, {}, "", Usage::Fine, "", false},
      {{"-h"}, Mode::Help, {}, "", Usage::Fine, "", false},
      {{"--version"}, Mode::Version, {}, "", Usage::Fine, "", false},
      {{"--preview", "/m"}, Mode::Preview, {}, "/m", Usage::Fine, "", false},
      {{"/m", "--run", "--recursive"}, Mode::Run, true, "/m", Usage::Fine, "", false},
      {{"--run", "--no-recursive", "--", "--m"}, Mode::Run, false, "--m", Usage::Fine, "", false},
      {{"--undo"}, Mode::Undo, {}, "", Usage::Fine, "", false},
      {{"--run"}, Mode::Run, {}, "", Usage::NoFolder, "", false},
      {{"--run", "/a", "/b"}, Mode::Run, {}, "", Usage::Unexpected, "/b", false},
      {{"--undo", "/m"}, Mode::Undo, {}, "", Usage::Unexpected, "/m", false},
      {{"--undo", "--recursive"}, Mode::Undo, true, "", Usage::Unexpected, "--recursive", false},
      {{"--recursive", "/m"}, Mode::Window, true, "", Usage::Unexpected, "--recursive", false},
      {{"--run", "--undo", "/m"}, Mode::Undo, {}, "", Usage::Unexpected, "--undo", false},
      {{"--run", "--recursive", "--no-recursive", "/m"},
       Mode::Run,
       true,
       "",
       Usage::Unexpected,
       "--no-recursive",
       false},
      {{"--run", "-r", "/m"}, Mode::Run, {}, "", Usage::UnknownOption, "-r", false},
      {{"--bogus"}, Mode::Window, {}, "", Usage::UnknownOption, "--bogus", false},
  };
  for (const auto& row : rows) {
    std::string line;
    for (const std::string& arg : row.args)
      line += arg + " ";
    // Names the row in a failure message; EXPECT checks do not stop the loop, so later rows still
    // run.
    SCOPED_TRACE(line);
    const CommandLine command = ParseCommandLine(row.args);
    EXPECT_EQ(command.Work, row.mode);
    EXPECT_EQ(command.Recursive, row.recursive);
    EXPECT_EQ(command.Folder, row.folder);
    EXPECT_EQ(command.Problem, row.problem);
    EXPECT_EQ(command.Argument, row.argument);
    EXPECT_EQ(command.WindowLine, row.windowLine);
  }
}

}  // namespace
}  // namespace corvane
