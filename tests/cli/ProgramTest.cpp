// The real program, copied into a test's folder (its settings, log and journal live beside
// it), run on real folders with no display in its environment.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Id3Fixture.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find(end, at);
    lines.push_back(text.substr(at, next - at));
    at = next == std::string::npos ? text.size() : next + end.size();
  }
  return lines;
}

Bytes V1(const std::string& title, const std::string& artist = "") {
  return Concat({Audio(2000), Id3v1(title, artist)});
}

// A title in UTF-8 that Windows-1251 cannot hold: the disk gets it whole, the log '?'.
Bytes Utf8Title(const std::string& title) {
  return Concat({Id3v2({TextFrame("TIT2", title, 3)}, 3, 600), Audio(2000)});
}

class Program {
 public:
  Program() {
    fs::copy_file(CORVANE_EXE, dir_.Path() / "corvane");
    fs::permissions(dir_.Path() / "corvane", fs::perms::owner_all);
  }
  fs::path Path(const std::string& name) const { return dir_.Path() / name; }

  // Settings lines as the window writes them (CR LF each).
  void Settings(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines)
      text += line + "\r\n";
    WriteFile(Path("corvane.ini"), ToBytes(text));
  }

  // No DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM: a widget application would fail to start.
  Outcome Run(const std::vector<std::string>& args, const std::string& lang = "en_US.UTF-8",
              bool offscreen = false) const {
    return Wait(Start(args, lang, offscreen));
  }

  // The program started with its output going to files, for a test that acts while it runs.
  pid_t Start(const std::vector<std::string>& args, const std::string& lang = "en_US.UTF-8",
              bool offscreen = false) const {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.Path().string(),
                                    "LANG=" + lang};
    if (offscreen)
      env.push_back("QT_QPA_PLATFORM=offscreen");
    const std::string out = Out(), err = Path("stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
          ::chdir(dir_.Path().c_str()) != 0)
        ::_exit(120);
      const std::string exe = Path("corvane").string();
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (const std::string& var : env)
        envp.push_back(const_cast<char*>(var.c_str()));
      envp.push_back(nullptr);
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(121);
    }
    return pid;
  }
  std::string Out() const { return Path("stdout").string(); }

  Outcome Wait(pid_t pid) const {
    int status = 0;
    Outcome outcome;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      outcome.status = WEXITSTATUS(status);
    outcome.out = Slurp(Out());
    outcome.err = Slurp(Path("stderr"));
    fs::remove(Out());
    fs::remove(Path("stderr"));
    return outcome;
  }

  // What the program keeps beside itself, apart from the program and the settings.
  std::set<std::string> Kept() const {
    std::set<std::string> names = Names(dir_.Path());
    names.erase("corvane");
    names.erase("corvane.ini");
    names.erase("music");
    return names;
  }

 private:
  TempDir dir_;
};

// A small library: two tagged songs, one without a tag, one in a subfolder.
fs::path Music(const Program& program) {
  const fs::path music = program.Path("music");
  fs::create_directories(music / "Live");
  WriteFile(music / "b.mp3", V1("Song", "Band"));
  WriteFile(music / "a.mp3", Utf8Title("Jóga"));
  WriteFile(music / "c.mp3", Audio(3000));
  WriteFile(music / "Live" / "x.mp3", V1("Encore", "Band"));
  return music;
}

TEST(Program, HelpVersionAndBadUsageNeedNoDisplayAndWriteNothing) {
  Program program;
  const fs::path music = program.Path("music");
  fs::create_directory(music);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // the start of standard error
  } rows[] = {
      {{"--version"}, 0, "Corvane 2.1\n", ""},
      {{"--help"}, 0, "Usage:\n  corvane [FOLDER]", ""},
      {{"--run"}, 2, "", "corvane: no folder given\nTry: corvane --help\n"},
      {{"--preview", "nowhere"}, 2, "", "corvane: not a folder: nowhere\n"},
      {{"--run", "music/b.mp3"}, 2, "", "corvane: not a folder: music/b.mp3\n"},
      {{"--bogus", "music"}, 2, "", "corvane: unknown option: --bogus\n"},
      {{"--undo", "music"}, 2, "", "corvane: unexpected argument: music\n"},
      {{"--recursive", "music"}, 2, "", "corvane: unexpected argument: --recursive\n"},
      {{"music"}, 2, "", "corvane: no display for the window"},  // where Qt would abort
  };
  WriteFile(music / "b.mp3", V1("Song"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.front());
    const Outcome outcome = program.Run(row.args);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_TRUE(outcome.out.starts_with(row.out)) << outcome.out;
    EXPECT_TRUE(outcome.err.starts_with(row.err)) << outcome.err;
    EXPECT_EQ(outcome.out.empty(), std::string(row.out).empty());
  }
  EXPECT_EQ(Names(music), (std::set<std::string>{"b.mp3"}));
  EXPECT_EQ(program.Kept(), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(program.Path("corvane.ini")));

  // The window's form needs a display, but a folder that is not one is refused before it.
  const Outcome window = program.Run({"nowhere"}, "en_US.UTF-8", true);
  EXPECT_EQ(window.status, 2);
  EXPECT_TRUE(window.err.ends_with("corvane: not a folder: nowhere\n")) << window.err;
}

// The language of the settings, else of the user's locale, as a first start takes it.
TEST(Program, SpeaksTheSettingsLanguage) {
  Program program;
  EXPECT_TRUE(program.Run({"--help"}, "ru_RU.UTF-8").out.starts_with("Использование:\n"));
  EXPECT_TRUE(program.Run({"--help"}, "de_DE.UTF-8").out.starts_with("Usage:\n"));
  program.Settings({"/", "/", "1", "0", "0", "0", "1", "0", "0"});  // line 9: Russian
  EXPECT_EQ(program.Run({"--run"}, "en_US.UTF-8").err,
            "corvane: не указан каталог\nСправка: corvane --help\n");
  program.Settings({"/", "/", "1", "0", "0", "0", "1", "0", "1"});
  EXPECT_TRUE(program.Run({"--help"}, "ru_RU.UTF-8").out.starts_with("Usage:\n"));
}

TEST(Program, PreviewPrintsThePlanAsOnDiskAndChangesNothing) {
  Program program;
  const fs::path music = Music(program);
  // Numbered, add author; line 6 recursive.
  program.Settings({"/", "/", "1", "1", "0", "1", "0", "0", "1", "0", "0"});
  const std::string settings = Slurp(program.Path("corvane.ini"));
  const std::set<std::string> before = Names(music);

  const Outcome tree = program.Run({"--preview", "music"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(SplitLines(tree.out, "\n"), (std::vector<std::string>{
                                            "will be renamed\tLive/x.mp3\t01 - Band - Encore.mp3",
                                            "will be renamed\ta.mp3\t01 - Jóga.mp3",
                                            "will be renamed\tb.mp3\t02 - Band - Song.mp3",
                                            "no tag\tc.mp3\t",
                                            "Files: 4, to rename: 3, not as planned: 1",
                                        }));
  const Outcome folder = program.Run({"--no-recursive", "--preview", music.string()});
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(SplitLines(folder.out, "\n").size(), 4u) << folder.out;
  EXPECT_EQ(folder.out.find("Live/"), std::string::npos);

  EXPECT_EQ(Names(music), before);
  EXPECT_EQ(Names(music / "Live"), std::set<std::string>{"x.mp3"});
  EXPECT_EQ(program.Kept(), std::set<std::string>{});  // no log file, no journal
  EXPECT_EQ(Slurp(program.Path("corvane.ini")), settings);
}

// The log file gains the run's lines after its own, the newest 500 kept; the journal lets a
// later --undo take the run back, as the window's Undo would.
TEST(Program, RunAndUndoRenameLogAndShareTheJournal) {
  Program program;
  const fs::path music = Music(program);
  program.Settings({"/", "/", "0", "1", "0", "0", "0", "0", "1", "0", "0"});  // add author
  const std::string settings = Slurp(program.Path("corvane.ini"));
  std::string log;
  for (int i = 0; i < 499; ++i)
    log += "old " + std::to_string(i) + "\r\n";
  WriteFile(program.Path("corvane.log"), ToBytes(log));

  const Outcome run = program.Run({"--run", "music"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Names(music), (std::set<std::string>{"Band - Song.mp3", "Jóga.mp3", "c.mp3", "Live"}));
  EXPECT_EQ(Names(music / "Live"), std::set<std::string>{"x.mp3"});  // not recursive
  const std::string folderLine = "Process directory [" + fs::canonical(music).string() + "/]";
  const std::vector<std::string> runLines = SplitLines(run.out, "\n");
  ASSERT_EQ(runLines.size(), 4u) << run.out;
  EXPECT_EQ(runLines[0], folderLine);
  EXPECT_NE(run.out.find("File is renamed [b.mp3]->[Band - Song.mp3]\n"), std::string::npos);
  EXPECT_NE(run.out.find("[c.mp3] TAG dont found\n"), std::string::npos);
  // Printed as on disk; the log file keeps Windows-1251, with '?' for what it lacks.
  EXPECT_NE(run.out.find("File is renamed [a.mp3]->[Jóga.mp3]\n"), std::string::npos);

  std::vector<std::string> stored = SplitLines(Slurp(program.Path("corvane.log")), "\r\n");
  ASSERT_EQ(stored.size(), 500u);
  EXPECT_EQ(stored.front(), "old 3");
  EXPECT_EQ(stored[495], "old 498");
  EXPECT_EQ(stored[496], folderLine);
  EXPECT_NE(std::find(stored.begin(), stored.end(), "File is renamed [a.mp3]->[J?ga.mp3]"),
            stored.end());
  EXPECT_TRUE(fs::exists(program.Path("corvane.journal")));

  const Outcome undo = program.Run({"--undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Names(music), (std::set<std::string>{"a.mp3", "b.mp3", "c.mp3", "Live"}));
  EXPECT_TRUE(undo.out.starts_with("Undo in directory [")) << undo.out;
  stored = SplitLines(Slurp(program.Path("corvane.log")), "\r\n");
  EXPECT_TRUE(undo.out.ends_with("Rename is undone [Jóga.mp3]->[a.mp3]\n")) << undo.out;
  EXPECT_EQ(stored.back(), "Rename is undone [J?ga.mp3]->[a.mp3]");

  // The undo is a run of its own, which the Undo button leaves alone: nothing more to undo.
  const Outcome again = program.Run({"--undo"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Nothing to undo\n");
  EXPECT_EQ(Slurp(program.Path("corvane.ini")), settings);
}

TEST(Program, StatusTellsAFailedRenameFromAFailureThatEndsTheRun) {
  Program program;
  program.Settings({"/", "/", "1", "0", "0", "0", "0", "0", "1", "0", "0"});  // numbered
  const fs::path taken = program.Path("taken"), broken = program.Path("broken");
  fs::create_directories(taken / "01 - Song.mp3");  // another program's folder holds the name
  WriteFile(taken / "a.mp3", V1("Song"));
  WriteFile(taken / "b.mp3", V1("Other"));
  fs::create_directory(broken);
  WriteFile(broken / "a.mp3", V1("First"));
  WriteFile(broken / "b.mp3", Audio(50));  // shorter than a tag: the seek fails
  WriteFile(broken / "c.mp3", V1("Never"));

  // The preview tells both beforehand.
  EXPECT_EQ(SplitLines(program.Run({"--preview", "broken"}).out, "\n"),
            (std::vector<std::string>{
                "will be renamed\ta.mp3\t01 - First.mp3",
                "read failure: the run ends here\tb.mp3\t",
                "Files: 2, to rename: 1, not as planned: 1; the run ends at [b.mp3]",
            }));
  EXPECT_NE(program.Run({"--preview", "taken"}).out.find("name is taken\ta.mp3\t01 - Song.mp3\n"),
            std::string::npos);

  const Outcome failed = program.Run({"--run", "taken"});
  EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
  EXPECT_NE(failed.out.find("Cannot rename [a.mp3]>[01 - Song.mp3]"), std::string::npos);
  EXPECT_EQ(Names(taken), (std::set<std::string>{"01 - Song.mp3", "02 - Other.mp3", "a.mp3"}));

  const Outcome ended = program.Run({"--run", "broken"});
  EXPECT_EQ(ended.status, 2) << ended.out;
  EXPECT_EQ(ended.err,
            "corvane: I/O error 131.\n" + fs::canonical(broken / "b.mp3").string() + "\n");
  EXPECT_EQ(Names(broken), (std::set<std::string>{"01 - First.mp3", "b.mp3", "c.mp3"}));
  const std::string log = Slurp(program.Path("corvane.log"));
  EXPECT_NE(log.find("File is renamed [a.mp3]->[01 - First.mp3]\r\n"), std::string::npos) << log;
}

// Ctrl-C ends a run after the file in hand: the journal records how far it went, so --undo
// takes back exactly the files it renamed.
TEST(Program, InterruptedRunStopsAfterItsFileAndCanBeUndone) {
  Program program;
  program.Settings({"/", "/", "0", "0", "0", "0", "0", "0", "1", "0", "0"});
  const fs::path many = program.Path("many");
  fs::create_directory(many);
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    WriteFile(many / ("f" + std::to_string(i) + ".mp3"), V1("Song " + std::to_string(i)));
  }
  const pid_t pid = program.Start({"--run", "many"});
  bool renaming = false;
  for (int i = 0; i < 3000 && !renaming; ++i) {
    renaming = Slurp(program.Out()).find("File is renamed") != std::string::npos;
    if (!renaming)
      ::usleep(1000);
  }
  ::kill(pid, SIGINT);
  const Outcome run = program.Wait(pid);
  ASSERT_TRUE(renaming) << "no rename within 3 s";
  std::size_t renamed = 0;
  for (const std::string& name : Names(many))
    renamed += name.starts_with("Song ");
  if (run.status == 0 && renamed == static_cast<std::size_t>(kFiles))
    GTEST_SKIP() << "the run ended before the signal reached it";
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_GT(renamed, 0u);
  EXPECT_LT(renamed, static_cast<std::size_t>(kFiles));

  const Outcome undo = program.Run({"--undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  std::size_t undone = 0;
  for (const std::string& line : SplitLines(undo.out, "\n"))
    undone += line.starts_with("Rename is undone");
  EXPECT_EQ(undone, renamed);
  for (const std::string& name : Names(many))
    EXPECT_TRUE(name.starts_with("f")) << name;
}

}  // namespace
}  // namespace corvane::test
