#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>

#include "engine/FolderRun.h"
#include "platform/Descriptor.h"
#include "platform/IoError.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/ChildProcess.h"

// The run against what a real file system holds: special files, permissions, folder links
// and names that are not Windows-1251.
namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToCp1251;
using Lines = std::vector<std::string>;
using LineSet = std::set<std::string>;

LineSet AsSet(const Lines& lines) {
  return LineSet(lines.begin(), lines.end());
}

TEST(ProcessFolderOnDisk, FilesThatCannotBeReadAreLoggedAndPassed) {
  TempDir t;
  const fs::path p = t.Path();
  ASSERT_EQ(::mkfifo((p / "fifo.mp3").c_str(), 0644), 0);  // must not wait for a writer
  fs::create_symlink(p / "missing", p / "dangling.mp3");
  fs::create_symlink(p / "loop.mp3", p / "loop.mp3");
  fs::create_symlink("/dev/null", p / "null.mp3");
  WriteFile(p / "ok.mp3", V1File("Ok"));
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  EXPECT_EQ(RunFolder(t.Folder(), o),
            (Lines{"Process directory [" + t.Folder() + "]", "Cannot open [dangling.mp3]",
                   "Cannot open [fifo.mp3]", "Cannot open [loop.mp3]", "Cannot open [null.mp3]",
                   "File is renamed [ok.mp3]->[05 - Ok.mp3]"}));
}

// Runs the folder as a user whom permission bits bind (nobody, when the tests run as root)
// and brings its log lines back through a pipe.
Lines RunAsNobody(const std::string& folder, const NamingOptions& options) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const int code = RunInChild(
      [&] {
        ::close(fds[0]);
        std::string out;
        for (const std::string& line : RunFolder(folder, options))
          out += line + "\n";
        return ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
      },
      true);
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(code, 0) << "the child failed";
  Lines lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(ProcessFolderOnDisk, PermissionsDeniedAreLoggedFailures) {
  TempDir t;
  fs::permissions(t.Path(), fs::perms(0755));
  const fs::path shut = t.Path() / "shut", locked = t.Path() / "locked",
                 closed = t.Path() / "closed";
  fs::create_directories(shut);
  fs::create_directories(locked);
  fs::create_directories(closed);
  WriteFile(shut / "secret.mp3", V1File("Secret"));
  WriteFile(shut / "open.mp3", V1File("Fine"));
  fs::permissions(shut / "secret.mp3", fs::perms::none);
  fs::permissions(shut / "open.mp3", fs::perms(0644));
  fs::permissions(shut, fs::perms(0777));
  WriteFile(locked / "a.mp3", V1File("A"));
  WriteFile(locked / "b.mp3", V1File("B"));
  fs::permissions(locked / "a.mp3", fs::perms(0644));
  fs::permissions(locked / "b.mp3", fs::perms(0644));
  fs::permissions(locked, fs::perms(0555));  // no new names in here
  WriteFile(closed / "c.mp3", V1File("C"));
  fs::permissions(closed, fs::perms(0333));  // cannot be listed

  const std::string folder = t.Folder();
  EXPECT_EQ(AsSet(RunAsNobody(folder + "shut/", PlainOptions())),
            (LineSet{"Process directory [" + folder + "shut/]", "Cannot open [secret.mp3]",
                     "File is renamed [open.mp3]->[Fine.mp3]"}));
  EXPECT_EQ(AsSet(RunAsNobody(folder + "locked/", PlainOptions())),
            (LineSet{"Process directory [" + folder + "locked/]", "Cannot rename [a.mp3]>[A.mp3]",
                     "Cannot rename [b.mp3]>[B.mp3]"}));
  EXPECT_EQ(Names(locked), (std::set<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(RunAsNobody(folder + "closed/", PlainOptions()), Lines{});
}

TEST(ProcessFolderOnDisk, ARecursiveRunEntersEachRealFolderOnce) {
  TempDir t;
  const fs::path p = t.Path();
  fs::create_directory(p / "sub");
  WriteFile(p / "a.mp3", V1File("A"));
  WriteFile(p / "sub" / "b.mp3", V1File("B"));
  fs::create_directory_symlink("..", p / "sub" / "up");  // back to the top
  fs::create_directory_symlink("sub", p / "twin");       // the same folder again
  NamingOptions o = PlainOptions();
  o.Language = 0;
  const Lines lines = RunFolder(t.Folder(), o, true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Обработка каталога [" + t.Folder() + "]");
  const std::string sub = lines[1];
  EXPECT_TRUE(sub == "Обработка каталога [" + t.Folder() + "sub/]" ||
              sub == "Обработка каталога [" + t.Folder() + "twin/]")
      << sub;
  // The subfolder is done completely before the files of its parent.
  EXPECT_EQ(lines[2], "Файл переименован [b.mp3]->[B.mp3]");
  EXPECT_EQ(lines[3], "Файл переименован [a.mp3]->[A.mp3]");
}

TEST(ProcessFolderOnDisk, NamesOutsideWindows1251AreShownWithQuestionMarksAndStillRenamed) {
  TempDir t;
  const fs::path p = t.Path();
  WriteFile(p / "bad\xFF.mp3", V1File("Title one"));  // not UTF-8
  WriteFile(p / "日本.mp3", V1File("Title two"));
  // Nine characters, fourteen bytes: ShortOnly counts characters.
  WriteFile(p / "песня.mp3", V1File(Utf8ToCp1251("Песня")));
  fs::create_directory(p / "папка ß");
  WriteFile(p / "папка ß" / "x.mp3", V1File("X"));
  NamingOptions o = PlainOptions();
  o.ShortOnly = true;
  o.Language = 0;
  EXPECT_EQ(AsSet(RunFolder(t.Folder(), o, true)),
            (LineSet{"Обработка каталога [" + t.Folder() + "]",
                     "Обработка каталога [" + t.Folder() + "папка ?/]",
                     "Файл переименован [x.mp3]->[X.mp3]",
                     "Файл переименован [bad?.mp3]->[Title one.mp3]",
                     "Файл переименован [??.mp3]->[Title two.mp3]",
                     "Файл переименован [песня.mp3]->[Песня.mp3]"}));
  EXPECT_EQ(Names(p),
            (std::set<std::string>{"Title one.mp3", "Title two.mp3", "Песня.mp3", "папка ß"}));
  EXPECT_EQ(ReadFile(p / "Title one.mp3"), V1File("Title one"));
  EXPECT_EQ(Names(p / "папка ß"), std::set<std::string>{"X.mp3"});
}

// A chain of `depth` folders named `name` below `top`, each holding x.mp3 titled by its
// level, made and flattened again through descriptors: its paths may pass the 4096-byte limit.
class DeepTree {
 public:
  DeepTree(const fs::path& top, const std::string& name, int depth) : name_(name) {
    levels_.emplace_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 1; i <= depth; ++i) {
      const int parent = levels_.back().Get();
      EXPECT_EQ(::mkdirat(parent, name.c_str(), 0755), 0) << i;
      levels_.emplace_back(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      const Bytes file = V1File("T" + std::to_string(i));
      const platform::Descriptor fd(
          ::openat(levels_.back().Get(), "x.mp3", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      EXPECT_EQ(::write(fd.Get(), file.data(), file.size()), static_cast<ssize_t>(file.size()));
    }
  }
  // Whether level `i` holds `file`.
  bool Holds(int i, const std::string& file) const {
    struct stat st {};
    return ::fstatat(levels_[i].Get(), file.c_str(), &st, 0) == 0;
  }
  // Every level moves up to the top, so the folder can be removed by path.
  ~DeepTree() {
    for (std::size_t i = 1; i < levels_.size(); ++i)
      ::renameat(levels_[i - 1].Get(), name_.c_str(), levels_[0].Get(),
                 ("flat" + std::to_string(i)).c_str());
  }

 private:
  std::string name_;
  std::deque<platform::Descriptor> levels_;  // a deque: descriptors do not move
};

TEST(ProcessFolderOnDisk, ATreeDeeperThanThePathLimitIsProcessedWhole) {
  TempDir t;
  constexpr int kDepth = 45;  // 45 names of 100 bytes: paths up to 4.5 KB
  const std::string name(100, 'd');
  const DeepTree tree(t.Path(), name, kDepth);
  const Lines lines = RunFolder(t.Folder(), PlainOptions(), true);
  ASSERT_EQ(lines.size(), 2u * kDepth + 1);
  std::string folder = t.Folder();
  for (int i = 1; i <= kDepth; ++i) {
    folder += name + "/";
    EXPECT_EQ(lines[i], "Process directory [" + folder + "]") << i;
    EXPECT_EQ(lines[2 * kDepth + 1 - i],
              "File is renamed [x.mp3]->[T" + std::to_string(i) + ".mp3]");
    EXPECT_TRUE(tree.Holds(i, "T" + std::to_string(i) + ".mp3")) << i;
  }
}

TEST(ProcessFolderOnDisk, RunningOutOfDescriptorsEndsTheRunAndBlamesNoFile) {
  TempDir t;
  constexpr int kDepth = 40;
  const DeepTree tree(t.Path(), "d", kDepth);
  const int code = RunInChild(
      [&] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlimit few{24, limit.rlim_max};  // fewer than the tree has levels
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
          return 3;
        Lines lines;
        try {
          ProcessFolder(t.Folder(), true, nullptr, PlainOptions(),
                        [&](const std::string& line) { lines.push_back(line); });
        } catch (const platform::IoError& e) {
          ::setrlimit(RLIMIT_NOFILE, &limit);  // the sanitizers need descriptors to look
          if (std::string(e.what()) != "I/O error 24")
            return 4;
          for (const std::string& line : lines)
            if (line.starts_with("Cannot open"))
              return 5;
          return 0;
        }
        return 6;  // the run ended as if the whole tree was done
      },
      false);
  EXPECT_EQ(code, 0);
}

// A chain of `depth` folders named "d" below `top`, made and taken apart one level at a time
// with two descriptors, so that neither needs one per level. Levels in `files` hold x.mp3
// titled "T<level>"; with `branches`, each level also holds the folder "e" with y.mp3 titled
// "E<level>".
class LongChain {
 public:
  LongChain(const fs::path& top, int depth, const std::set<int>& files, bool branches = false)
      : top_(top) {
    platform::Descriptor at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 1; i <= depth && made_; ++i) {
      made_ = ::mkdirat(at.Get(), "d", 0755) == 0;
      at = platform::Descriptor(::openat(at.Get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      const std::string n = std::to_string(i);
      if (files.count(i))
        made_ = made_ && Write(at.Get(), "x.mp3", V1File("T" + n));
      if (branches) {
        made_ = made_ && ::mkdirat(at.Get(), "e", 0755) == 0;
        const platform::Descriptor e(::openat(at.Get(), "e", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        made_ = made_ && Write(e.Get(), "y.mp3", V1File("E" + n));
      }
    }
  }
  bool Made() const { return made_; }
  // The names in each level's folders, from the top down: {level, "x" or "e/y", name}.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    platform::Descriptor at(::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 1;; ++i) {
      at = platform::Descriptor(::openat(at.Get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (at.Get() < 0)
        return names;
      for (const char* sub : {".", "e"}) {
        const int fd = ::openat(at.Get(), sub, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        for (const dirent* d = dir ? ::readdir(dir) : nullptr; d; d = ::readdir(dir)) {
          if (std::string(d->d_name).ends_with(".mp3"))
            names.insert(std::to_string(i) + "/" + (sub[0] == 'e' ? "e/" : "") + d->d_name);
        }
        if (dir)
          ::closedir(dir);
        else if (fd >= 0)
          ::close(fd);
      }
    }
  }
  // Every level moves up to the top, so the folder can be removed by path.
  ~LongChain() {
    const platform::Descriptor top(::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    platform::Descriptor at(::openat(top.Get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 2; at.Get() >= 0; ++i) {
      const std::string flat = "flat" + std::to_string(i);
      if (::renameat(at.Get(), "d", top.Get(), flat.c_str()) != 0)
        break;
      at = platform::Descriptor(
          ::openat(top.Get(), flat.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
  }

 private:
  static bool Write(int dirFd, const char* name, const Bytes& bytes) {
    const platform::Descriptor fd(
        ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    return ::write(fd.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  fs::path top_;
  bool made_ = true;
};

// Runs `body` in a child that may hold only `descriptors` descriptors; its code, or -1.
int WithFewDescriptors(rlim_t descriptors, const std::function<int()>& body) {
  return RunInChild(
      [&] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlimit few{descriptors, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
          return 3;
        const int code = body();
        ::setrlimit(RLIMIT_NOFILE, &limit);  // the sanitizers need descriptors to look
        return code;
      },
      false);
}

// Far deeper than the stack or the descriptors would take one level each: every level is
// started once, in order, and the files are renamed deepest first.
TEST(ProcessFolderOnDisk, AChainOfTwentyThousandFoldersIsRunWhole) {
  TempDir t;
  constexpr int kDepth = 20'000;
  const std::set<int> levels{1, 5'000, 12'345, kDepth};
  const LongChain chain(t.Path(), kDepth, levels);
  ASSERT_TRUE(chain.Made());
  const int code = WithFewDescriptors(256, [&] {
    std::string folder = t.Folder();
    int started = 0;
    bool inOrder = true;
    Lines renamed;
    ProcessFolder(t.Folder(), true, nullptr, PlainOptions(), [&](const std::string& line) {
      constexpr std::string_view kStart = "Process directory [";
      if (!line.starts_with(kStart)) {
        renamed.push_back(line);
        return;
      }
      if (started++ > 0)
        folder += "d/";
      inOrder = inOrder && line.size() == kStart.size() + folder.size() + 1 &&
                line.compare(kStart.size(), folder.size(), folder) == 0;
    });
    Lines expected;
    for (auto i = levels.rbegin(); i != levels.rend(); ++i)
      expected.push_back("File is renamed [x.mp3]->[T" + std::to_string(*i) + ".mp3]");
    return started != kDepth + 1 ? 4 : !inOrder ? 5 : renamed != expected ? 6 : 0;
  });
  EXPECT_EQ(code, 0);
  std::set<std::string> names;
  for (int i : levels)
    names.insert(std::to_string(i) + "/T" + std::to_string(i) + ".mp3");
  EXPECT_EQ(chain.Names(), names);
}

// A deep tree with a file and a side folder at every level: the run goes back to folders it
// let go of, for their files and for the side folders listed after the deep one.
TEST(ProcessFolderOnDisk, ABranchingTreeDeeperThanItsOpenFoldersIsRunWhole) {
  TempDir t;
  constexpr int kDepth = 1'500;
  std::set<int> levels;
  for (int i = 1; i <= kDepth; ++i)
    levels.insert(i);
  const LongChain chain(t.Path(), kDepth, levels, true);
  ASSERT_TRUE(chain.Made());
  const int code = WithFewDescriptors(128, [&] {
    std::size_t started = 0, renamed = 0, other = 0;
    ProcessFolder(t.Folder(), true, nullptr, PlainOptions(), [&](const std::string& line) {
      (line.starts_with("Process directory [") ? started
       : line.starts_with("File is renamed [") ? renamed
                                               : other)++;
    });
    return started != 2 * kDepth + 1 ? 4 : renamed != 2 * kDepth ? 5 : other != 0 ? 6 : 0;
  });
  EXPECT_EQ(code, 0);
  std::set<std::string> names;
  for (int i : levels) {
    names.insert(std::to_string(i) + "/T" + std::to_string(i) + ".mp3");
    names.insert(std::to_string(i) + "/e/E" + std::to_string(i) + ".mp3");
  }
  EXPECT_EQ(chain.Names(), names);
}

}  // namespace
}  // namespace corvane::test
