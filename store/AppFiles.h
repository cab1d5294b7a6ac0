#pragma once

#include <string>

namespace corvane::store {

// Where the install puts the read-me files, under the prefix whose bin/ holds the program.
inline constexpr char kInstalledDataFolder[] = "share/corvane/";

// Where the program's files are. Folders end in '/'; paths are disk bytes.
struct AppFiles {
  std::string ExeFolder;     // the executable's folder
  std::string StateFolder;   // the folder of the settings and log files
  std::string SettingsPath;  // the executable's name with ".ini" (corvane.ini)
  std::string LogPath;       // the executable's name with ".log" (corvane.log)
  std::string JournalPath;   // the executable's name with ".journal" (corvane.journal)
};

// The settings and log files stand beside the executable, as a copy of the program carried in
// its own folder expects. An installed program keeps them in $XDG_CONFIG_HOME/corvane/
// (default ~/.config/corvane/), made on first save. The program counts as installed when
// its folder is not writable, or when it sits in the installed layout (a "bin" folder with
// ../share/corvane/ beside it): root may write anywhere, so only the layout tells
// /usr/bin from a build folder for root.
AppFiles LocateAppFiles();                            // from /proc/self/exe
AppFiles LocateAppFiles(const std::string& exePath);  // exePath: an absolute path

// A read-me file: beside the executable, else where the install put it. When neither exists,
// the path beside the executable (opening it then fails quietly).
std::string ReadmePath(const std::string& exeFolder, const std::string& fileName);

}  // namespace corvane::store
