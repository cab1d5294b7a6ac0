#include "engine/TagReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/FrameText.h"
#include "engine/LaterFrames.h"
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

// Bytes of an ID3v1 field up to its first NUL, trimmed; they are Windows-1251.
std::string Id3v1Field(Bytes field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  return Cp1251Text(TrimmedView(std::string_view(reinterpret_cast<const char*>(field.data()),
                                                 static_cast<std::size_t>(end - field.begin()))));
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
  if (!options.Pattern.empty()) {
    result.Info.Album = Id3v1Field(Slice(view, 60, 30));
    result.Info.Year = Id3v1Field(Slice(view, 90, 4));
  }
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
  if (options.ReadId3v24And22) {
    const TagHeader header{
        .Version = marker[3], .Flags = head[1], .Size = SyncSafe(Slice(head, 2, 4))};
    result.Info = ReadLaterFrames(file, header, window, options.TrackFromTags, patternFields);
    if (!later) {
      // What the window finds stays found: a version 3 tag whose size is wrong, or whose
      // padding comes before a frame, named a file without the whole walk too.
      const auto fill = [&](std::string& text, const char(&id)[5]) {
        if (text.empty())
          text = FindFrameText(id, window);
      };
      fill(result.Info.Title, "TIT2");
      fill(result.Info.Artist, "TPE1");
      if (options.TrackFromTags)
        fill(result.Info.Track, "TRCK");
      if (patternFields) {
        fill(result.Info.Album, "TALB");
        fill(result.Info.Year, "TYER");
        fill(result.Info.Year, "TDRC");
        fill(result.Info.Disc, "TPOS");
      }
    }
    return result;
  }
  result.Info.Title = FindFrameText("TIT2", window);
  result.Info.Artist = FindFrameText("TPE1", window);
  if (options.TrackFromTags)
    result.Info.Track = FindFrameText("TRCK", window);
  if (patternFields) {
    result.Info.Album = FindFrameText("TALB", window);
    // Version 3 has TYER; taggers that write version 4's TDRC into it are read too.
    result.Info.Year = FindFrameText("TYER", window);
    if (result.Info.Year.empty())
      result.Info.Year = FindFrameText("TDRC", window);
    result.Info.Disc = FindFrameText("TPOS", window);
  }
  return result;
}

std::string FindFrameText(const char (&id)[5], std::span<const unsigned char> window) {
  const Bytes bytes = window;
  const std::string_view wanted(id, 4);
  std::uint64_t position = 0;
  std::uint64_t left = bytes.size();
  while (left >= kMinFrameLeft) {
    const Bytes header = Slice(bytes, position, kFrameHeaderSize);
    const std::uint64_t size = BigEndian(Slice(header, 4, 4));
    if (StartsWith(header, wanted)) {
      const std::uint64_t textLength = size >= 1 ? size - 1 : 0;
      const unsigned char encoding = Slice(bytes, position + kFrameHeaderSize, 1)[0];
      return DecodeFrameText(encoding, Slice(bytes, position + kFrameHeaderSize + 1, textLength));
    }
    const std::uint64_t step = size + kFrameHeaderSize;  // 64 bits: no wraparound
    if (step >= left)
      return {};
    position += step;
    left -= step;
  }
  return {};
}

}  // namespace corvane
