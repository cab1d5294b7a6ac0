#include "engine/FolderRun.h"

#include <errno.h>

#include <optional>
#include <set>
#include <utility>

#include "engine/Mp3Name.h"
#include "engine/NameBuilder.h"
#include "engine/NewName.h"
#include "engine/TagReader.h"
#include "engine/TextTable.h"
#include "engine/Trim.h"
#include "platform/CodePage.h"
#include "platform/Collator.h"
#include "platform/Directory.h"
#include "platform/File.h"
#include "platform/IoError.h"
#include "platform/Rename.h"

namespace corvane {
namespace {

// A listed file: its exact disk bytes, and the Windows-1251 text logged and named from.
struct ListedName {
  std::string Disk;
  std::string Text;
};

// The track number as given in the tag: "3/12" gives "3".
std::string TrackNumber(const std::string& track) {
  std::string t = Trim(track);
  std::size_t cut = t.find('/');
  if (cut == std::string::npos)
    cut = t.find('\\');
  if (cut != std::string::npos)
    t = Trim(t.substr(0, cut));
  return t;
}

class FolderRun {
 public:
  FolderRun(const NamingOptions& options, const LogSink& log) : options_(options), log_(log) {}

  void Process(const std::string& folder, bool recursive, const SelectionList* selection) {
    Process(Opened(platform::Directory::Open(folder, &openError_)), folder, recursive, selection);
  }

 private:
  // A folder that cannot be listed is passed over; one that finds no descriptor left is not
  // the folder's fault, and ends the run rather than leaving part of the tree undone.
  std::unique_ptr<platform::Directory> Opened(std::unique_ptr<platform::Directory> dir) const {
    if (!dir && OutOfDescriptors(openError_))
      platform::ThrowIoError(openError_);
    return dir;
  }
  static bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

  void Process(std::unique_ptr<platform::Directory> dir, const std::string& folder, bool recursive,
               const SelectionList* selection) {
    if (!dir || !visited_.insert(dir->Id()).second)
      return;
    const std::string folderText = platform::Utf8ToCp1251(folder);
    Log(Text(TxtFolderStarted) + " [" + folderText + "]");
    std::vector<ListedName> names;
    if (selection) {
      PutBackLeftovers(*dir);
      names = Selected(*selection);
    } else {
      names = Enumerate(*dir, folder, recursive);
    }
    if (options_.Numbering)
      names = Sorted(std::move(names));
    // Files are opened and renamed through the folder's descriptor, not its whole path.
    for (std::size_t k = 0; k < names.size(); ++k)
      ProcessFile(dir->Fd(), folder, names[k], k + 1, names.size());
  }

  const std::string& Text(TextId id) const { return corvane::Text(options_.Language, id); }
  void Log(std::string line) const { SendLogLine(log_, std::move(line)); }

  static std::vector<ListedName> Selected(const SelectionList& selection) {
    std::vector<ListedName> names;
    for (const SelectionItem& item : selection) {
      if (item.Checked)
        names.push_back({item.DiskName, platform::Utf8ToCp1251(item.DiskName)});
    }
    return names;
  }

  // A file that an earlier run left under a temporary name goes back under its own name.
  static void PutBackLeftovers(platform::Directory& dir) {
    platform::DirEntry entry;
    while (dir.Next(entry)) {
      if (!entry.IsDirectory)
        platform::PutBackLeftover(dir.Fd(), entry.Name);
    }
  }

  // Subfolders are processed completely, in enumeration order, before this folder's files.
  std::vector<ListedName> Enumerate(platform::Directory& dir, const std::string& folder,
                                    bool recursive) {
    std::vector<ListedName> names;
    std::set<std::string> putBack;  // the listing may show them again under their own name
    platform::DirEntry entry;
    while (dir.Next(entry)) {
      if (!entry.IsDirectory) {
        std::string name = platform::PutBackLeftover(dir.Fd(), entry.Name);
        if (name != entry.Name)
          putBack.insert(name);
        else if (putBack.count(name) != 0)
          continue;
        entry.Name = std::move(name);
      }
      if (entry.IsDirectory) {
        if (recursive && entry.Name != "." && entry.Name != "..")
          Process(Opened(platform::Directory::OpenAt(dir.Fd(), entry.Name, &openError_)),
                  folder + entry.Name + "/", recursive, nullptr);
      } else if (IsMp3Name(entry.Name)) {
        names.push_back({entry.Name, platform::Utf8ToCp1251(entry.Name)});
      }
    }
    return names;
  }

  std::vector<ListedName> Sorted(std::vector<ListedName> names) {
    if (!collator_)
      collator_.emplace(platform::Collator::ForUserLocale());
    std::vector<std::string> texts;
    texts.reserve(names.size());
    for (const ListedName& n : names)
      texts.push_back(n.Text);
    std::vector<ListedName> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : collator_->SortedOrder(texts))
      sorted.push_back(std::move(names[i]));
    return sorted;
  }

  std::optional<TagResult> ReadFileTags(int dirFd, const std::string& name) const {
    int error = 0;
    std::unique_ptr<platform::InFile> file = platform::InFile::OpenAt(dirFd, name, &error);
    if (!file && OutOfDescriptors(error))
      platform::ThrowIoError(error);
    if (!file)
      return std::nullopt;
    TagResult tags = ReadTags(*file, options_);  // an IoError ends the run; the file closes
    file->Close();
    return tags;
  }

  void ProcessFile(int dirFd, const std::string& folder, const ListedName& name,
                   std::size_t position, std::size_t count) const {
    std::optional<TagResult> tags = ReadFileTags(dirFd, name.Disk);
    if (!tags) {
      Log(Text(TxtCannotOpen) + " [" + name.Text + "]");
      return;
    }
    const TagInfo& info = tags->Info;
    if (!tags->Found)  // a tag not found leaves Info empty, so no name follows
      Log("[" + name.Text + "] " + Text(TxtNoTag));
    if (info.Title.empty() && info.Artist.empty())
      return;
    if (options_.ShortOnly && LongerThanTitle(name.Disk, info.Title)) {
      Log(Text(TxtTooLong) + " [" + name.Text + "]>[" + LogText(info.Title) + "]");
      return;
    }
    std::string number = options_.TrackFromTags ? TrackNumber(info.Track) : std::string();
    if (number.empty())
      number = std::to_string(position);
    const NewName newName =
        ToNewName(BuildName(info.Title, info.Artist, folder, number, count, options_));
    const bool renamed = IsAllowedNewName(newName.Disk) &&
                         platform::RenameInFolderAt(dirFd, name.Disk, newName.Disk);
    Log(Text(renamed ? TxtRenamed : TxtRenameFailed) + " [" + name.Text +
        (renamed ? "]->[" : "]>[") + newName.Logged + "]");
  }

  const NamingOptions& options_;
  const LogSink& log_;
  std::set<platform::FolderId> visited_;
  std::optional<platform::Collator> collator_;
  int openError_ = 0;
};

}  // namespace

void ProcessFolder(const std::string& folder, bool recursive, const SelectionList* selection,
                   const NamingOptions& options, const LogSink& log) {
  FolderRun(options, log).Process(folder, recursive, selection);
}

}  // namespace corvane
