/*
 * Builds tags and whole test files as byte vectors and looks after the temporary folders they are
 * written to. Frame builders return finished frames, the Id3v2 functions put a ten-byte header
 * before them, and Mp3 joins such a head with filler audio and an ID3v1 tail. Size fields come
 * from the content, except in FrameWithSize and the longer Id3v2, which write what the caller
 * gives even if the content disagrees.
 */
#include "tests/support/Id3Fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace corvane::test {

Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Title starts at byte 3 and artist at byte 33; text over 30 bytes is cut and shorter text leaves
// zeros.
Bytes Id3v1(const std::string& title, const std::string& artist, int track) {
  Bytes tag(128, 0);
  tag[0] = 'T';
  tag[1] = 'A';
  tag[2] = 'G';
  for (size_t i = 0; i < title.size() && i < 30; ++i)
    tag[3 + i] = title[i];
  for (size_t i = 0; i < artist.size() && i < 30; ++i)
    tag[33 + i] = artist[i];
  if (track > 0) {
    // A zero here with a non-zero byte after it is what marks ID3v1.1. Only the low eight bits of
    // the track are kept, so 300 would be stored as 44.
    tag[125] = 0;
    tag[126] = static_cast<unsigned char>(track);
  } else {
    for (size_t i = 97; i < 126; ++i)
      tag[i] = 'c';  // comment up to byte 125
  }
  return tag;
}

Bytes Id3v1(const std::string& title, const std::string& artist, const std::string& album,
            const std::string& year, int track) {
  Bytes tag = Id3v1(title, artist, track);
  for (size_t i = 0; i < album.size() && i < 30; ++i)
    tag[63 + i] = album[i];
  for (size_t i = 0; i < year.size() && i < 4; ++i)
    tag[93 + i] = year[i];
  return tag;
}

Bytes FrameWithSize(const std::string& id, std::uint32_t size, const Bytes& body) {
  Bytes f = ToBytes(id.substr(0, 4));
  f.resize(4, ' ');
  f.push_back(static_cast<unsigned char>(size >> 24));
  f.push_back(static_cast<unsigned char>(size >> 16));
  f.push_back(static_cast<unsigned char>(size >> 8));
  f.push_back(static_cast<unsigned char>(size));
  f.push_back(0);
  f.push_back(0);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes Frame(const std::string& id, const Bytes& body) {
  return FrameWithSize(id, static_cast<std::uint32_t>(body.size()), body);
}

Bytes TextFrame(const std::string& id, const std::string& text, unsigned char encoding) {
  Bytes body{encoding};
  body.insert(body.end(), text.begin(), text.end());
  return Frame(id, body);
}

namespace {

// Writes four groups of seven bits, highest first, with the top bit of each byte clear: 300 is 2 *
// 128 + 44 and becomes 00 00 02 2C. Bits above the lowest 28 are dropped.
void PushSyncSafe(Bytes& out, std::uint32_t size) {
  for (int shift = 21; shift >= 0; shift -= 7)
    out.push_back(static_cast<unsigned char>((size >> shift) & 0x7F));
}

}  // namespace

Bytes Frame24(const std::string& id, const Bytes& body, unsigned char formatFlags) {
  Bytes f = ToBytes(id.substr(0, 4));
  f.resize(4, ' ');
  PushSyncSafe(f, static_cast<std::uint32_t>(body.size()));
  f.push_back(0);
  f.push_back(formatFlags);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes Frame22(const std::string& id, const Bytes& body) {
  Bytes f = ToBytes(id.substr(0, 3));
  for (int shift = 16; shift >= 0; shift -= 8)
    f.push_back(static_cast<unsigned char>(body.size() >> shift));
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes Id3v2(const std::vector<Bytes>& frames, int version, std::size_t padTo, unsigned char flags,
            std::uint32_t tagSize) {
  // Only header bytes 5 to 9 are overwritten; frames and padding stay as built, whatever tagSize
  // says.
  Bytes out = Id3v2(frames, version, padTo);
  out[5] = flags;
  Bytes size;
  PushSyncSafe(size, tagSize);
  std::copy(size.begin(), size.end(), out.begin() + 6);
  return out;
}

Bytes Id3v2(const std::vector<Bytes>& frames, int version, std::size_t padTo) {
  Bytes out{'I', 'D', '3', static_cast<unsigned char>(version), 0, 0};
  size_t size = 0;
  for (const Bytes& f : frames)
    size += f.size();
  // The size field leaves out the ten header bytes: 40 bytes of frames with padTo 600 give 590.
  // Frames that already reach padTo are neither padded nor cut.
  if (padTo > 10 + size)
    size = padTo - 10;
  // Synchsafe tag size; the reader does not consult it, but real tags carry it.
  out.push_back(static_cast<unsigned char>((size >> 21) & 0x7F));
  out.push_back(static_cast<unsigned char>((size >> 14) & 0x7F));
  out.push_back(static_cast<unsigned char>((size >> 7) & 0x7F));
  out.push_back(static_cast<unsigned char>(size & 0x7F));
  for (const Bytes& f : frames)
    out.insert(out.end(), f.begin(), f.end());
  if (out.size() < padTo)
    out.resize(padTo, 0);
  return out;
}

Bytes Utf16(std::u16string_view text, bool bigEndian) {
  Bytes out;
  for (char16_t unit : text) {
    const auto hi = static_cast<unsigned char>(unit >> 8);
    const auto lo = static_cast<unsigned char>(unit & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

Bytes Audio(std::size_t size) {
  Bytes out(size);
  // The top bit is set in each byte, so no ASCII letter can occur, and the remainder stops at 126,
  // which keeps 0xFF out: i = 20 gives 13, stored as 0x8D.
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<unsigned char>(0x80 | (i * 7 % 127));
  return out;
}

Bytes Mp3(const std::string& title, const std::string& artist, const std::string& track) {
  std::vector<Bytes> frames{TextFrame("TIT2", title), TextFrame("TPE1", artist)};
  if (!track.empty())
    frames.push_back(TextFrame("TRCK", track));
  // With short texts this makes 600 + 1000 + 128 = 1728 bytes. The track goes into the ID3v2 head
  // only.
  return Concat({Id3v2(frames, 3, 600), Audio(1000), Id3v1(title, artist)});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may take permissions away; give them back so the folder can go.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Rights are added before the iterator steps on, which is when it enters the folder. Links are
    // left out because permissions() follows them and would change their target.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace corvane::test
