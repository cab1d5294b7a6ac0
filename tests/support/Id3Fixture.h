#pragma once

// Builds MP3 test files byte by byte: ID3v1/ID3v1.1 tails, ID3v2 heads with frames, and
// files in temporary folders.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& s);
Bytes Concat(std::initializer_list<Bytes> parts);

// 128-byte ID3v1 tag. A track of 0 leaves an ID3v1.0 tag whose comment runs to byte 125.
Bytes Id3v1(const std::string& title, const std::string& artist, int track = 0);
// The same with the album (30 bytes) and year (4 bytes) fields.
Bytes Id3v1(const std::string& title, const std::string& artist, const std::string& album,
            const std::string& year, int track = 0);

// One ID3v2 frame: 4-byte id, big-endian size of `body`, two flag bytes, body.
Bytes Frame(const std::string& id, const Bytes& body);
// A frame whose size field says `size` whatever the body holds.
Bytes FrameWithSize(const std::string& id, std::uint32_t size, const Bytes& body);
// A text frame: encoding byte then the text bytes.
Bytes TextFrame(const std::string& id, const std::string& text, unsigned char encoding = 0);

// A version 4 frame: sync-safe size of `body`, then the two flag bytes.
Bytes Frame24(const std::string& id, const Bytes& body, unsigned char formatFlags = 0);
// A version 2 frame: 3-byte id, 3-byte big-endian size, body.
Bytes Frame22(const std::string& id, const Bytes& body);

// 10-byte ID3v2 header of the given major version, then the frames, then zero padding up to
// `padTo` bytes of the whole result (0: no padding).
Bytes Id3v2(const std::vector<Bytes>& frames, int version = 3, std::size_t padTo = 0);
// The same with the header's flags byte and its tag size as given.
Bytes Id3v2(const std::vector<Bytes>& frames, int version, std::size_t padTo, unsigned char flags,
            std::uint32_t tagSize);

// UTF-16 code units as bytes, big- or little-endian, without a byte-order mark.
Bytes Utf16(std::u16string_view text, bool bigEndian);

// Audio-looking filler of `size` bytes that holds neither "TAG" nor "ID3".
Bytes Audio(std::size_t size);

// A typical file: ID3v2.3 (title, artist, track) padded to 600 bytes, audio, then ID3v1.
Bytes Mp3(const std::string& title, const std::string& artist, const std::string& track = "");

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
// The names in a folder.
std::set<std::string> Names(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // The folder as the engine takes it: with a trailing '/'.
  std::string Folder() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace corvane::test
