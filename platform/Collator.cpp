#include "platform/Collator.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace corvane::platform {
namespace {

// Hyphen and apostrophe become ignorable at the primary level and carry only a secondary
// weight: "coop" < "co-op" < "cop", and names that differ only there keep a fixed order.
constexpr std::u16string_view kWordSortTailoring = u"&[last primary ignorable] << '-' << \\'";

std::u16string LocaleRules(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* base = ucol_open(locale.c_str(), &status);
  if (U_FAILURE(status))
    return {};
  int32_t length = 0;
  const UChar* rules = ucol_getRules(base, &length);
  std::u16string out(reinterpret_cast<const char16_t*>(rules), static_cast<size_t>(length));
  ucol_close(base);
  return out;
}

UCollator* OpenTailored(const std::u16string& rules) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError error{};
  UCollator* c = ucol_openRules(reinterpret_cast<const UChar*>(rules.data()),
                                static_cast<int32_t>(rules.size()), UCOL_DEFAULT, UCOL_SECONDARY,
                                &error, &status);
  if (U_FAILURE(status)) {
    ucol_close(c);
    return nullptr;
  }
  return c;
}

std::array<char16_t, 256> Cp1251Table() {
  std::array<char16_t, 256> table{};
  char bytes[256];
  for (int i = 0; i < 256; ++i)
    bytes[i] = static_cast<char>(i);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("windows-1251", &status);
  if (U_SUCCESS(status)) {
    ucnv_toUChars(conv, reinterpret_cast<UChar*>(table.data()), 256, bytes, 256, &status);
    ucnv_close(conv);
  }
  if (U_FAILURE(status))
    throw std::runtime_error("ICU has no windows-1251 converter");
  return table;
}

}  // namespace

Collator::Collator(const std::string& locale) : cp1251_(Cp1251Table()) {
  std::u16string rules = LocaleRules(locale) + std::u16string(kWordSortTailoring);
  collator_.reset(OpenTailored(rules));
  if (!collator_)  // a locale whose rules do not combine: the root order, still tailored
    collator_.reset(OpenTailored(std::u16string(kWordSortTailoring)));
  if (!collator_)
    throw std::runtime_error("ICU cannot open a collator");
}

Collator Collator::ForUserLocale() {
  return Collator(CollationLocale(UserCollationName()));
}

std::u16string Collator::Widen(std::string_view text) const {
  std::u16string wide(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    wide[i] = cp1251_[static_cast<unsigned char>(text[i])];
  return wide;
}

int Collator::Compare(std::string_view a, std::string_view b) const {
  const std::u16string x = Widen(a);
  const std::u16string y = Widen(b);
  return ucol_strcoll(collator_.get(), reinterpret_cast<const UChar*>(x.data()),
                      static_cast<int32_t>(x.size()), reinterpret_cast<const UChar*>(y.data()),
                      static_cast<int32_t>(y.size()));
}

std::string Collator::SortKey(std::string_view text) const {
  const std::u16string wide = Widen(text);
  const auto* source = reinterpret_cast<const UChar*>(wide.data());
  const auto length = static_cast<int32_t>(wide.size());
  std::string key(wide.size() * 4 + 16, '\0');
  for (;;) {
    auto* out = reinterpret_cast<uint8_t*>(key.data());
    const int32_t needed =
        ucol_getSortKey(collator_.get(), source, length, out, static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);  // drop the final NUL
      return key;
    }
    key.resize(static_cast<std::size_t>(needed));
  }
}

std::vector<std::size_t> Collator::SortedOrder(const std::vector<std::string>& texts) const {
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    keyed.emplace_back(SortKey(texts[i]), i);
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order;
  order.reserve(keyed.size());
  for (const auto& k : keyed)
    order.push_back(k.second);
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
