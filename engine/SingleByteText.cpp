#include "engine/SingleByteText.h"

#include <cstdint>

#include "platform/CodePage.h"

namespace corvane {
namespace {

bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (char c : bytes)
    any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

bool IsAsciiLetter(unsigned char b) {
  return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

// Which bytes above 0x7F are letters in each reading.
struct LetterTables {
  std::array<bool, 256> Cyrillic{}, Latin{};
  LetterTables() {
    const auto& cyrillic = platform::Cp1251Characters();
    const auto& latin = Latin1Characters();
    for (int b = 0x80; b < 0x100; ++b) {
      const char16_t c = cyrillic[static_cast<std::size_t>(b)];
      Cyrillic[static_cast<std::size_t>(b)] = c >= 0x0400 && c <= 0x052F;
      const char16_t l = latin[static_cast<std::size_t>(b)];
      Latin[static_cast<std::size_t>(b)] =
          (l >= 0xC0 && l <= 0xFF && l != 0xD7 && l != 0xF7) || (l >= 0x0152 && l <= 0x017E);
    }
  }
};

const LetterTables& Letters() {
  static const LetterTables tables;
  return tables;
}

// How well a reading fits the bytes. Its words are the runs of its letters; only words that
// hold a letter above ASCII count, each by the number of such letters. Cyrillic is written
// in words of Cyrillic letters alone, Latin puts its accented letters among plain ones: a
// Cyrillic text read as Latin-1 gives words of accented letters only, a Latin one read as
// Windows-1251 gives Cyrillic letters inside Latin words. A word of one letter says nothing.
long Fit(std::string_view text, const std::array<bool, 256>& high, bool cyrillic) {
  long score = 0;
  std::size_t letters = 0, accented = 0;
  const auto endWord = [&] {
    if (accented > 0 && letters > 1) {
      const bool mixed = accented < letters;
      const long weight = static_cast<long>(accented);
      score += mixed == cyrillic ? -weight : weight;
    }
    letters = accented = 0;
  };
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (IsAsciiLetter(b)) {
      ++letters;
    } else if (b >= 0x80 && high[b]) {
      ++letters;
      ++accented;
    } else {
      endWord();
    }
  }
  endWord();
  return score;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  const auto& chars = Latin1Characters();
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const char16_t u = chars[static_cast<unsigned char>(c)];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

}  // namespace

const std::array<char16_t, 256>& Latin1Characters() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
      t[b] = static_cast<char16_t>(b);
    constexpr char16_t k1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (std::size_t i = 0; i < 32; ++i)
      t[0x80 + i] = k1252[i];
    return t;
  }();
  return table;
}

std::string SingleByteToUtf8(std::string_view bytes, SingleByteEncoding encoding) {
  if (IsAscii(bytes))
    return std::string(bytes);
  if (encoding == SingleByteEncoding::Automatic)
    encoding = ChooseSingleByte(std::span(&bytes, 1));
  return encoding == SingleByteEncoding::Latin1 ? Latin1ToUtf8(bytes)
                                                : platform::Cp1251ToUtf8(bytes);
}

void SingleByteFields::Add(std::string TagInfo::*field) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (fields_[i] == field)
      return;
  }
  if (count_ < fields_.size())
    fields_[count_++] = field;
}

void SingleByteFields::Decode(TagInfo& info, SingleByteEncoding encoding) const {
  bool ascii = true;
  for (std::size_t i = 0; i < count_; ++i)
    ascii = ascii && IsAscii(info.*fields_[i]);
  if (ascii)
    return;  // the common case: the same text in every encoding
  if (encoding == SingleByteEncoding::Automatic) {
    std::array<std::string_view, 8> texts{};
    for (std::size_t i = 0; i < count_; ++i)
      texts[i] = info.*fields_[i];
    encoding = ChooseSingleByte(std::span(texts).first(count_));
  }
  for (std::size_t i = 0; i < count_; ++i)
    info.*fields_[i] = SingleByteToUtf8(info.*fields_[i], encoding);
}

SingleByteEncoding ChooseSingleByte(std::span<const std::string_view> texts) {
  long cyrillic = 0, latin = 0;
  for (std::string_view text : texts) {
    if (IsAscii(text))
      continue;
    cyrillic += Fit(text, Letters().Cyrillic, true);
    latin += Fit(text, Letters().Latin, false);
  }
  return latin > cyrillic ? SingleByteEncoding::Latin1 : SingleByteEncoding::Windows1251;
}

}  // namespace corvane
