#pragma once

// The benchmark corpus: small tagged MP3 files whose built names differ from their own, so a
// run really renames every one of them.
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::bench {

inline constexpr std::size_t kCorpusFileSize = 4096;

// "track00017.mp3": sorts in index order, and no built name looks like it.
std::string CorpusName(int index);

// File `index`: ID3v2.3 (TIT2, TPE1, TRCK) padded to 1 KB, audio filler, ID3v1.1; 4096 bytes.
std::vector<unsigned char> CorpusFile(int index);

// Writes `files` files into a new folder `root`: all in it when `perFolder` is 0, otherwise in
// subfolders of `perFolder` files each. Flushes them to disk before returning, so that the
// timed run that follows shares the disk with no writeback, and finds them in the cache.
void WriteCorpus(const std::filesystem::path& root, int files, int perFolder);

// Number of *.mp3 files under `root` whose name still starts with "track".
int CountUnrenamed(const std::filesystem::path& root);

}  // namespace corvane::bench
