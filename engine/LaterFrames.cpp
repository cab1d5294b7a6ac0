#include "engine/LaterFrames.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/FrameText.h"
#include "engine/SingleByteText.h"

namespace corvane {
namespace {

using Buffer = std::vector<unsigned char>;

constexpr std::uint64_t kTagStart = 10;
constexpr std::uint64_t kChunk = 4096;
// A file name holds far less than this; a longer text is cut like the window cuts one.
constexpr std::uint64_t kTextLimit = 4096;
// A version 2 or 3 tag unsynchronised as a whole (frame headers included) is undone in
// memory, up to this much of it.
constexpr std::uint64_t kWholeTagLimit = 1 << 20;

enum : unsigned char { kTagUnsync = 0x80, kExtendedHeader = 0x40, kCompressedTag = 0x40 };
// Second flags byte of a version 4 frame.
enum : unsigned char {
  kGrouping = 0x40,
  kCompressed = 0x08,
  kEncrypted = 0x04,
  kFrameUnsync = 0x02,
  kLengthIndicator = 0x01,
};
// Second flags byte of a version 3 frame.
enum : unsigned char { kV3Compressed = 0x80, kV3Encrypted = 0x40, kV3Grouping = 0x20 };

// The tag's bytes after its header, as far as the tag and the file reach: the window's from
// memory, later ones read a chunk at a time as the walk gets there.
class TagStream {
 public:
  TagStream(platform::ByteSource* file, Bytes head, std::uint64_t size)
      : file_(file), head_(head), size_(size) {}

  std::uint64_t Size() const { return size_; }

  // Up to `count` bytes from `offset`; fewer at the end of the tag.
  Buffer Fetch(std::uint64_t offset, std::uint64_t count) {
    if (offset >= size_)
      return {};
    count = std::min(count, size_ - offset);
    if (offset + count <= head_.size())
      return Copy(Slice(head_, offset, count));
    if (!file_)
      return Copy(Slice(head_, offset, count));
    if (offset < cacheStart_ || offset + count > cacheStart_ + cache_.size()) {
      cacheStart_ = offset;
      cache_.resize(std::min(std::max(count, kChunk), size_ - offset));
      file_->Seek(static_cast<std::int64_t>(kTagStart + offset));
      file_->Read(cache_.data(), cache_.size());
    }
    return Copy(Slice(cache_, offset - cacheStart_, count));
  }

 private:
  static Buffer Copy(Bytes bytes) { return Buffer(bytes.begin(), bytes.end()); }

  platform::ByteSource* file_;
  Bytes head_;
  std::uint64_t size_;
  Buffer cache_;
  std::uint64_t cacheStart_ = 0;
};

// Undoes unsynchronisation: a zero byte after 0xFF was inserted by the writer.
Buffer Resynchronised(Bytes bytes) {
  Buffer out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
      ++i;
  }
  return out;
}

// Frame ids are capital letters and digits; anything else is padding or damage and ends
// the walk.
bool IsFrameId(Bytes id) {
  return std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// A version 4 frame body without what its flags put before the text. Compressed or
// encrypted text cannot be named from.
Buffer Version4Body(Buffer body, unsigned char flags, bool tagUnsync) {
  if (flags & (kCompressed | kEncrypted))
    return {};
  const std::size_t skip = (flags & kGrouping ? 1 : 0) + (flags & kLengthIndicator ? 4 : 0);
  body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(skip, body.size())));
  return (flags & kFrameUnsync) || tagUnsync ? Resynchronised(body) : body;
}

// A version 3 frame body without its group byte. Compressed or encrypted text cannot be
// named from.
Buffer Version3Body(Buffer body, unsigned char flags) {
  if (flags & (kV3Compressed | kV3Encrypted))
    return {};
  if ((flags & kV3Grouping) && !body.empty())
    body.erase(body.begin());
  return body;
}

// The first value of a text frame: NUL separates values and ends the text. Single-byte
// text stays bytes (see SingleByteFields).
std::string FirstValue(Bytes body, bool& singleByte) {
  singleByte = false;
  if (body.empty())
    return {};
  std::string text = FrameTextOrBytes(body[0], body.subspan(1), singleByte);
  text.erase(std::min(text.find('\0'), text.size()));
  return text;
}

struct Wanted {
  std::string_view Id;
  std::string TagInfo::*Field;
};

}  // namespace

TagInfo ReadLaterFrames(platform::ByteSource& file, const TagHeader& header, Bytes window,
                        bool wantTrack, bool wantPatternFields, SingleByteFields& singles) {
  const bool v2 = header.Version == 2;
  const bool v3 = header.Version == 3;
  if (v2 && (header.Flags & kCompressedTag))
    return {};  // version 2 defines no compression scheme
  const std::int64_t fileSize = file.Size();
  const std::uint64_t afterHeader = fileSize > static_cast<std::int64_t>(kTagStart)
                                        ? static_cast<std::uint64_t>(fileSize) - kTagStart
                                        : 0;
  TagStream tag(&file, window, std::min(header.Size, afterHeader));
  Buffer whole;
  if ((v2 || v3) && (header.Flags & kTagUnsync)) {
    whole = Resynchronised(tag.Fetch(0, kWholeTagLimit));
    tag = TagStream(nullptr, whole, whole.size());
  }
  const bool tagUnsync = header.Version == 4 && (header.Flags & kTagUnsync);

  TagInfo info;
  std::vector<Wanted> wanted = {{v2 ? "TT2" : "TIT2", &TagInfo::Title},
                                {v2 ? "TP1" : "TPE1", &TagInfo::Artist}};
  if (wantTrack)
    wanted.push_back({v2 ? "TRK" : "TRCK", &TagInfo::Track});
  if (wantPatternFields && v2) {
    wanted.insert(wanted.end(),
                  {{"TAL", &TagInfo::Album}, {"TYE", &TagInfo::Year}, {"TPA", &TagInfo::Disc}});
  } else if (wantPatternFields) {
    // The year of either version, whichever comes first: taggers write both kinds.
    wanted.insert(wanted.end(), {{"TALB", &TagInfo::Album},
                                 {"TYER", &TagInfo::Year},
                                 {"TDRC", &TagInfo::Year},
                                 {"TPOS", &TagInfo::Disc}});
  }
  const std::uint64_t idSize = v2 ? 3 : 4;
  const std::uint64_t headerSize = v2 ? 6 : 10;
  std::uint64_t position = 0;
  if (header.Version == 4 && (header.Flags & kExtendedHeader))
    position = SyncSafe(tag.Fetch(0, 4));  // its size counts itself
  else if (v3 && (header.Flags & kExtendedHeader))
    position = 4 + BigEndian(tag.Fetch(0, 4));  // its size leaves out its own four bytes
  while (!wanted.empty() && position + headerSize <= tag.Size()) {
    const Buffer frameHeader = tag.Fetch(position, headerSize);
    const Bytes h(frameHeader);
    if (!IsFrameId(Slice(h, 0, idSize)))
      break;
    const std::uint64_t size = v2   ? BigEndian(Slice(h, 3, 3))
                               : v3 ? BigEndian(Slice(h, 4, 4))
                                    : SyncSafe(Slice(h, 4, 4));
    for (auto w = wanted.begin(); w != wanted.end(); ++w) {
      if (!StartsWith(h, w->Id))
        continue;
      Buffer body = tag.Fetch(position + headerSize, std::min(size, kTextLimit));
      if (v3)
        body = Version3Body(std::move(body), h[9]);
      else if (!v2)
        body = Version4Body(std::move(body), h[9], tagUnsync);
      std::string TagInfo::*field = w->Field;
      bool singleByte = false;
      info.*field = FirstValue(body, singleByte);
      if (singleByte)
        singles.Add(field);
      std::erase_if(wanted, [field](const Wanted& other) { return other.Field == field; });
      break;
    }
    position += headerSize + size;
  }
  return info;
}

}  // namespace corvane
