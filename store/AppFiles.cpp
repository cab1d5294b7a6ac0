/*
 * Works out where the program's own files live from the path of its executable. The path is split
 * into folder and name; the folder decides whether state stays there or moves to the user's
 * configuration folder, and the name supplies the file names. Nothing is created here, only looked
 * up, and each lookup that fails falls back to another path instead of reporting an error.
 */
#include "store/AppFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Directory.h"

namespace corvane::store {
namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `name` with `extension` in place of its own (appended when it has none).
std::string ChangeExtension(const std::string& name, const std::string& extension) {
  // A leading dot starts a hidden name, not an extension: ".tool" becomes ".tool.ini", while
  // "tool-1.2" becomes "tool-1.ini".
  const auto dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + extension;
}

// The folder above `folder` ("/a/bin/" -> "/a/"), and the last name in it ("bin").
std::string ParentFolder(const std::string& folder, std::string* lastName = nullptr) {
  // Expects a folder ending in '/', whose last character is dropped unchecked. "./" leaves ".",
  // which has no slash, so the result is "./../" and `lastName` stays as it was.
  const std::string trimmed = folder.substr(0, folder.size() - 1);
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos)
    return folder + "../";
  if (lastName)
    *lastName = trimmed.substr(slash + 1);
  return trimmed.substr(0, slash + 1);
}

bool IsInstalledLayout(const std::string& folder) {
  std::string name;
  const std::string prefix = ParentFolder(folder, &name);
  return name == "bin" && platform::IsFolder(prefix + kInstalledDataFolder);
}

bool IsOwnFolder(const std::string& folder) {
  // AT_EACCESS tests the effective user, the one later writes are checked against, instead of the
  // real one.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 && !IsInstalledLayout(folder);
}

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // Relative values are invalid in the base-directory rules and are ignored.
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// $XDG_CONFIG_HOME/corvane/, or ~/.config/corvane/; empty when no home is known.
std::string UserConfigFolder() {
  std::string base = AbsoluteEnv("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) {
      // The entry belongs to the C library and a later lookup may overwrite it, so the folder is
      // copied into `home` at once.
      const passwd* user = ::getpwuid(::geteuid());
      if (user && user->pw_dir && user->pw_dir[0] == '/')
        home = user->pw_dir;
    }
    if (home.empty())
      return "";
    base = home + "/.config";
  }
  if (base.back() != '/')
    base += '/';
  return base + "corvane/";
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      return "";
    // readlink cuts a long path without an error and adds no terminator. A result that fills the
    // buffer may therefore be cut, and is read again at twice the size: 4096, then 8192.
    if (static_cast<std::size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

AppFiles LocateAppFiles(const std::string& exePath) {
  const auto slash = exePath.rfind('/');
  AppFiles files;
  files.ExeFolder = slash == std::string::npos ? "./" : exePath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
  files.StateFolder = files.ExeFolder;
  if (!IsOwnFolder(files.ExeFolder)) {
    const std::string user = UserConfigFolder();
    // With no home known, state stays beside the executable even if that folder can't be written.
    if (!user.empty())
      files.StateFolder = user;
  }
  files.SettingsPath = files.StateFolder + ChangeExtension(name, ".ini");
  files.LogPath = files.StateFolder + ChangeExtension(name, ".log");
  files.JournalPath = files.StateFolder + ChangeExtension(name, ".journal");
  return files;
}

AppFiles LocateAppFiles() {
  const std::string exe = ExecutablePath();
  return LocateAppFiles(exe.empty() ? std::string("./corvane") : exe);
}

std::string ReadmePath(const std::string& exeFolder, const std::string& fileName) {
  const std::string beside = exeFolder + fileName;
  if (IsFile(beside))
    return beside;
  // For "/usr/bin/" this looks in "/usr/share/corvane/".
  const std::string installed = ParentFolder(exeFolder) + kInstalledDataFolder + fileName;
  return IsFile(installed) ? installed : beside;
}

}  // namespace corvane::store
