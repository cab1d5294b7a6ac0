#include "platform/Collator.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/IoError.h"

namespace corvane::platform {
namespace {

// Hyphen and apostrophe become ignorable at the primary level and carry only a secondary
// weight: "coop" < "co-op" < "cop", and names that differ only there keep a fixed order.
constexpr std::u16string_view kWordSortTailoring = u"&[last primary ignorable] << '-' << \\'";

std::u16string LocaleRules(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const UniqueCollator base(ucol_open(locale.c_str(), &status));
  if (U_FAILURE(status))
    return {};
  int32_t length = 0;
  const UChar* rules = ucol_getRules(base.get(), &length);
  return std::u16string(reinterpret_cast<const char16_t*>(rules), static_cast<size_t>(length));
}

UniqueCollator OpenTailored(const std::u16string& rules) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError error{};
  UniqueCollator c(ucol_openRules(reinterpret_cast<const UChar*>(rules.data()),
                                  static_cast<int32_t>(rules.size()), UCOL_DEFAULT, UCOL_SECONDARY,
                                  &error, &status));
  if (U_FAILURE(status))
    c.reset();
  return c;
}

struct KeyScratch {
  std::u16string Wide;
  std::vector<std::uint8_t> Key = std::vector<std::uint8_t>(512);
};

// `text` as UTF-16 in `wide`: Windows-1251 byte by byte, or UTF-8 with U+FFFD for a
// malformed sequence.
void Widen(std::string_view text, Collator::Encoding encoding, std::u16string& wide) {
  if (encoding == Collator::Encoding::Cp1251) {
    const std::array<char16_t, 256>& chars = Cp1251Characters();
    wide.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      wide[i] = chars[static_cast<unsigned char>(text[i])];
    return;
  }
  wide.resize(text.size());  // UTF-8 never takes fewer bytes than UTF-16 units
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                       &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  wide.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
}

// ICU's sort key of `text`, appended to `keys` without its final NUL. `scratch` is kept
// between calls.
void AppendKey(const UCollator* collator, std::string_view text, Collator::Encoding encoding,
               KeyScratch& scratch, std::string& keys) {
  Widen(text, encoding, scratch.Wide);
  for (;;) {
    const int32_t needed =
        ucol_getSortKey(collator, reinterpret_cast<const UChar*>(scratch.Wide.data()),
                        static_cast<int32_t>(scratch.Wide.size()), scratch.Key.data(),
                        static_cast<int32_t>(scratch.Key.size()));
    if (needed <= 0)  // not expected of a valid collator: an empty key sorts first
      return;
    if (static_cast<std::size_t>(needed) <= scratch.Key.size()) {
      keys.append(reinterpret_cast<const char*>(scratch.Key.data()),
                  static_cast<std::size_t>(needed) - 1);
      return;
    }
    scratch.Key.resize(static_cast<std::size_t>(needed));
  }
}

}  // namespace

UniqueCollator OpenWordSortCollator(const std::string& locale) {
  UniqueCollator c = OpenTailored(LocaleRules(locale) + std::u16string(kWordSortTailoring));
  if (!c)  // a locale whose rules do not combine: the root order, still tailored
    c = OpenTailored(std::u16string(kWordSortTailoring));
  if (!c)
    throw IoError("ICU cannot open a collator");
  return c;
}

Collator::Collator(const std::string& locale) : collator_(OpenWordSortCollator(locale)) {}

Collator Collator::ForUserLocale() {
  return Collator(CollationLocale(UserCollationName()));
}

std::vector<std::size_t> Collator::SortedOrder(const std::vector<std::string>& texts,
                                               Encoding encoding) const {
  // All keys in one buffer: one allocation, and the sort compares nearby bytes.
  std::size_t textBytes = 0;
  for (const std::string& text : texts)
    textBytes += text.size();
  std::string keys;
  keys.reserve(2 * textBytes + texts.size());  // a guess: it grows where it must
  std::vector<std::size_t> starts{0};
  starts.reserve(texts.size() + 1);
  KeyScratch scratch;
  for (const std::string& text : texts) {
    AppendKey(collator_.get(), text, encoding, scratch, keys);
    starts.push_back(keys.size());
  }
  const auto key = [&](std::size_t i) {
    return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
  };
  // The first sixteen key bytes travel with each index, so most comparisons stay in place:
  // names of a music folder often share their first eight (a number and a word). A key holds
  // no zero byte, so the zeros that pad a short key order it before its longer equals.
  struct Item {
    std::uint64_t High, Low;
    std::size_t Index;
  };
  const auto prefix = [](std::string_view k, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t b = from; b < from + 8; ++b)
      value = value << 8 | (b < k.size() ? static_cast<unsigned char>(k[b]) : 0u);
    return value;
  };
  std::vector<Item> items(texts.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i] = {prefix(key(i), 0), prefix(key(i), 8), i};
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.High != b.High)
      return a.High < b.High;
    if (a.Low != b.Low)
      return a.Low < b.Low;
    const int c = key(a.Index).compare(key(b.Index));
    return c < 0 || (c == 0 && a.Index < b.Index);
  });
  std::vector<std::size_t> order;
  order.reserve(items.size());
  for (const Item& item : items)
    order.push_back(item.Index);
  return order;
}

std::string CollationLocale(std::string_view posixName) {
  const std::size_t end = posixName.find_first_of(".@");
  const std::string_view language = posixName.substr(0, end);
  if (language.empty() || language == "C" || language == "POSIX")
    return {};
  return std::string(language);
}

std::string UserCollationName() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value)
      return value;
  }
  return {};
}

}  // namespace corvane::platform
