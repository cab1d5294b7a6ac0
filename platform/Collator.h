#pragma once

#include <unicode/ucol.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The locale-aware, case-insensitive order of names: the locale's collation at secondary
// strength, with hyphen and apostrophe weighing only where the names are otherwise equal,
// as in a Windows word sort. Texts are Windows-1251.
class Collator {
 public:
  // Each character's key bytes at one level, all in one buffer.
  struct KeyPieces {
    std::string Bytes;
    std::array<std::uint16_t, 257> Start{};
    std::size_t Length(char c) const {
      const auto i = static_cast<unsigned char>(c);
      return static_cast<std::size_t>(Start[i + 1] - Start[i]);
    }
    char* Copy(char c, char* out) const {
      const auto i = static_cast<unsigned char>(c);
      for (std::size_t b = Start[i]; b < Start[i + 1]; ++b)
        *out++ = Bytes[b];
      return out;
    }
  };

  // `locale` is an ICU locale id; empty means the root collation.
  explicit Collator(const std::string& locale);
  // The user's collation locale, from LC_ALL, LC_COLLATE or LANG.
  static Collator ForUserLocale();

  int Compare(std::string_view a, std::string_view b) const;  // <0, 0, >0
  std::string SortKey(std::string_view text) const;
  // Indexes of `texts` in ascending order; each key is computed once.
  std::vector<std::size_t> SortedOrder(const std::vector<std::string>& texts) const;

 private:
  struct Closer {
    void operator()(UCollator* c) const { ucol_close(c); }
  };
  std::u16string Widen(std::string_view text) const;
  void AppendKey(std::string_view text, std::string& out) const;
  std::string IcuSortKey(std::string_view text) const;
  bool BuildCharacterKeys();
  std::unique_ptr<UCollator, Closer> collator_;
  std::array<char16_t, 256> cp1251_{};
  // Each character's primary and secondary weights as key bytes, when keys may be put
  // together character by character (no contraction among Windows-1251 characters).
  bool byCharacter_ = false;
  KeyPieces primary_, secondary_;
};

// The ICU locale id for a POSIX locale name: "ru_RU.UTF-8" gives "ru_RU"; "C", "POSIX",
// "C.UTF-8" and "" give the root ("").
std::string CollationLocale(std::string_view posixName);
// The POSIX name that decides collation: the first non-empty of LC_ALL, LC_COLLATE, LANG.
std::string UserCollationName();

}  // namespace corvane::platform
