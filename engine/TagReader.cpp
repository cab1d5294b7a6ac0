#include "engine/TagReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/FrameText.h"
#include "engine/LaterFrames.h"
#include "engine/SingleByteText.h"
#include "engine/TagBytes.h"
#include "engine/Trim.h"

namespace corvane {
namespace {

constexpr std::int64_t kId3v1Size = 128;
constexpr std::size_t kId3v1BodySize = 125;
constexpr std::int64_t kId3v2HeaderSize = 10;
constexpr std::size_t kWindowSize = 512;
constexpr std::uint64_t kFrameHeaderSize = 10;
// A frame is looked at only when its header, its encoding byte and one text byte fit.
constexpr std::uint64_t kMinFrameLeft = 12;

// Bytes of an ID3v1 field up to its first NUL, trimmed; single-byte text, decoded with the
// tag's other fields.
std::string Id3v1Field(Bytes field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  return std::string(TrimmedView(std::string_view(reinterpret_cast<const char*>(field.data()),
                                                  static_cast<std::size_t>(end - field.begin()))));
}

// The text of the first frame `id` in a version 3 frame window; encoding 0 as bytes.
std::string FindFrameBytes(const char (&id)[5], Bytes window, bool& singleByte) {
  singleByte = false;
  const std::string_view wanted(id, 4);
  std::uint64_t position = 0;
  std::uint64_t left = window.size();
  while (left >= kMinFrameLeft) {
    const Bytes header = Slice(window, position, kFrameHeaderSize);
    const std::uint64_t size = BigEndian(Slice(header, 4, 4));
    if (StartsWith(header, wanted)) {
      const std::uint64_t textLength = size >= 1 ? size - 1 : 0;
      const unsigned char encoding = Slice(window, position + kFrameHeaderSize, 1)[0];
      return FrameTextOrBytes(encoding, Slice(window, position + kFrameHeaderSize + 1, textLength),
                              singleByte);
    }
    const std::uint64_t step = size + kFrameHeaderSize;  // 64 bits: no wraparound
    if (step >= left)
      return {};
    position += step;
    left -= step;
  }
  return {};
}

bool IsLaterVersion(unsigned char version) {
  return version == 2 || version == 4;
}

}  // namespace

TagResult ReadTags(platform::ByteSource& file, const NamingOptions& options) {
  if (options.TagOrder == 0) {
    TagResult v1 = ReadId3v1(file, options);
    return v1.Found ? v1 : ReadId3v2(file, options);
  }
  TagResult v2 = ReadId3v2(file, options);
  return v2.Found ? v2 : ReadId3v1(file, options);
}

TagResult ReadId3v1(platform::ByteSource& file, const NamingOptions& options) {
  const std::int64_t length = file.Size();
  std::array<unsigned char, 3> marker{};
  file.Seek(length - kId3v1Size);
  file.Read(marker.data(), marker.size());
  if (!StartsWith(marker, "TAG"))
    return {};

  std::array<unsigned char, kId3v1BodySize> body{};
  file.Seek(length - kId3v1Size + static_cast<std::int64_t>(marker.size()));
  file.Read(body.data(), body.size());
  const Bytes view(body);
  TagResult result{.Found = true, .Info = {}};
  result.Info.Title = Id3v1Field(Slice(view, 0, 30));
  result.Info.Artist = Id3v1Field(Slice(view, 30, 30));
  // ID3v1.1: a zero byte before the last comment byte makes that byte the track number.
  if (options.TrackFromTags && body[122] == 0 && body[123] != 0)
    result.Info.Track = std::to_string(body[123]);
  SingleByteFields singles;
  singles.Add(&TagInfo::Title);
  singles.Add(&TagInfo::Artist);
  if (!options.Pattern.empty()) {
    result.Info.Album = Id3v1Field(Slice(view, 60, 30));
    result.Info.Year = Id3v1Field(Slice(view, 90, 4));
    singles.Add(&TagInfo::Album);
    singles.Add(&TagInfo::Year);
  }
  singles.Decode(result.Info, options.SingleByteText);
  return result;
}

TagResult ReadId3v2(platform::ByteSource& file, const NamingOptions& options) {
  std::array<unsigned char, 4> marker{};
  file.Seek(0);
  file.Read(marker.data(), marker.size());
  const bool later = options.ReadId3v24And22 && IsLaterVersion(marker[3]);
  if (!StartsWith(marker, "ID3") || (marker[3] != 3 && !later))
    return {};

  // The rest of the header, then the frame window, both read as the version 3 walk reads them.
  std::array<unsigned char, kId3v2HeaderSize - 4 + kWindowSize> head{};
  file.Read(head.data(), head.size());
  const Bytes window = Bytes(head).subspan(kId3v2HeaderSize - 4);
  TagResult result{.Found = true, .Info = {}};
  const bool patternFields = !options.Pattern.empty();
  SingleByteFields singles;
  // Sets a field from the window's first frame `id`, when the field is still empty.
  const auto fill = [&](std::string TagInfo::*field, const char(&id)[5]) {
    if (!(result.Info.*field).empty())
      return;
    bool singleByte = false;
    result.Info.*field = FindFrameBytes(id, window, singleByte);
    if (singleByte)
      singles.Add(field);
  };
  if (options.ReadId3v24And22) {
    const TagHeader header{
        .Version = marker[3], .Flags = head[1], .Size = SyncSafe(Slice(head, 2, 4))};
    result.Info =
        ReadLaterFrames(file, header, window, options.TrackFromTags, patternFields, singles);
    if (later) {
      singles.Decode(result.Info, options.SingleByteText);
      return result;
    }
    // What the window finds stays found: a version 3 tag whose size is wrong, or whose
    // padding comes before a frame, named a file without the whole walk too.
  }
  fill(&TagInfo::Title, "TIT2");
  fill(&TagInfo::Artist, "TPE1");
  if (options.TrackFromTags)
    fill(&TagInfo::Track, "TRCK");
  if (patternFields) {
    fill(&TagInfo::Album, "TALB");
    // Version 3 has TYER; taggers that write version 4's TDRC into it are read too.
    fill(&TagInfo::Year, "TYER");
    fill(&TagInfo::Year, "TDRC");
    fill(&TagInfo::Disc, "TPOS");
  }
  singles.Decode(result.Info, options.SingleByteText);
  return result;
}

std::string FindFrameText(const char (&id)[5], std::span<const unsigned char> window) {
  bool singleByte = false;
  std::string text = FindFrameBytes(id, window, singleByte);
  return singleByte ? Cp1251Text(text) : text;
}

}  // namespace corvane
