// Any input as the journal: the reader keeps only runs whose records hold up (absolute folder
// paths, plain names, folders that form a tree, the pairs their R record counts), and reading
// heads alone keeps the same runs as reading them whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/JournalFormat.h"

namespace {

using namespace corvane::store;

void Read(std::string_view text, journal_format::Reader& reader) {
  std::size_t begin = 0;
  for (std::size_t nl; (nl = text.find('\n', begin)) != std::string_view::npos; begin = nl + 1)
    reader.Line(text.substr(begin, nl - begin), static_cast<off_t>(begin));
  reader.Finish();
}

void Check(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  journal_format::Reader heads(false), whole(true);
  Read(text, heads);
  Read(text, whole);
  Check(heads.Runs().size() == whole.Runs().size());
  for (std::size_t i = 0; i < whole.Runs().size(); ++i) {
    const JournalRun& run = whole.Runs()[i];
    Check(run.Id == heads.Runs()[i].Id && run.End == heads.Runs()[i].End);
    Check(run.PairCount() == whole.Places()[i].Pairs);
    Check(run.Attempted <= run.PairCount());
    for (std::size_t f = 0; f < run.Folders.size(); ++f) {
      const JournalFolder& folder = run.Folders[f];
      Check(folder.Parent == kNoFolder ? folder.Path.starts_with('/')
                                       : journal_format::IsPlainName(folder.Path));
      for (const JournalPairView pair : folder.Pairs)
        Check(journal_format::IsPlainName(pair.Old) && journal_format::IsPlainName(pair.New));
      const std::string path = FolderPath(run, f);  // ends: the folders form a tree
      Check(path.starts_with('/') && path.ends_with('/'));
    }
    for (std::size_t k = 0; k < run.PairCount(); ++k)
      (void)run.Done(k);
  }
  return 0;
}
