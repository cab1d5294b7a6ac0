#include "platform/Collator.h"

#include <unicode/ucnv.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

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

struct SetCloser {
  void operator()(USet* set) const { uset_close(set); }
};
struct ElementsCloser {
  void operator()(UCollationElements* e) const { ucol_closeElements(e); }
};

// Whether the comparison is plain level-by-level weight order for Windows-1251 texts: no
// attribute that reorders levels and no contraction or prefix rule among their characters.
bool ComposesByCharacter(const UCollator* c, const std::array<char16_t, 256>& chars) {
  UErrorCode status = U_ZERO_ERROR;
  if (ucol_getAttribute(c, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE ||
      ucol_getAttribute(c, UCOL_FRENCH_COLLATION, &status) != UCOL_OFF ||
      ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status))
    return false;
  std::unique_ptr<USet, SetCloser> contractions(uset_openEmpty());
  ucol_getContractionsAndExpansions(c, contractions.get(), nullptr, false, &status);
  if (U_FAILURE(status))
    return false;
  std::unique_ptr<USet, SetCloser> cp1251(uset_openEmpty());
  for (char16_t ch : chars)
    uset_add(cp1251.get(), ch);
  UChar32 start = 0, end = 0;
  UChar text[64];
  for (int32_t i = 0, n = uset_getItemCount(contractions.get()); i < n; ++i) {
    const int32_t length = uset_getItem(contractions.get(), i, &start, &end, text, 64, &status);
    if (U_FAILURE(status) || (length > 0 && uset_containsAllCodePoints(cp1251.get(), text, length)))
      return false;
  }
  return true;
}

void AppendBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Each character's weights at one level as dense ranks: they keep the order and shorten
// keys. A rank takes one byte from 2 up where the level has at most 254 weights, else two
// bytes from 0x0200 up; either way a key's level bytes start at 2 or above.
Collator::KeyPieces RankedPieces(const std::array<std::vector<std::uint32_t>, 256>& weights) {
  std::vector<std::uint32_t> all;
  for (const auto& w : weights)
    all.insert(all.end(), w.begin(), w.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const bool oneByte = all.size() <= 254;
  Collator::KeyPieces pieces;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    pieces.Start[i] = static_cast<std::uint16_t>(pieces.Bytes.size());
    for (std::uint32_t weight : weights[i]) {
      const auto rank = static_cast<std::uint32_t>(
          std::lower_bound(all.begin(), all.end(), weight) - all.begin());
      AppendBigEndian(pieces.Bytes, oneByte ? rank + 2 : rank + 0x0200, oneByte ? 1 : 2);
    }
  }
  pieces.Start[weights.size()] = static_cast<std::uint16_t>(pieces.Bytes.size());
  return pieces;
}

// One character's weights: its 32-bit primaries and 16-bit secondaries, the zero ones left
// out. ICU hands out 64-bit elements as a 32-bit element and a continuation that carries
// the low halves; their primaries are not yet reordered by script.
struct Weights {
  std::vector<std::uint32_t> Primaries;
  std::vector<std::uint32_t> Secondaries;
};

bool CharacterWeights(const UCollator* c, char16_t ch, Weights& w) {
  UErrorCode status = U_ZERO_ERROR;
  const UChar text[1] = {ch};
  std::unique_ptr<UCollationElements, ElementsCloser> it(ucol_openElements(c, text, 1, &status));
  if (U_FAILURE(status))
    return false;
  std::vector<std::uint32_t> elements;
  for (int32_t e; (e = ucol_next(it.get(), &status)) != UCOL_NULLORDER && U_SUCCESS(status);)
    elements.push_back(static_cast<std::uint32_t>(e));
  if (U_FAILURE(status))
    return false;
  const auto isContinuation = [](std::uint32_t e) { return (e & 0xC0) == 0xC0; };
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (isContinuation(elements[i]))
      return false;  // a continuation without its element: not understood
    std::uint32_t p = elements[i] & 0xFFFF0000u;
    std::uint32_t s = (elements[i] >> 8 & 0xFF) << 8;
    if (i + 1 < elements.size() && isContinuation(elements[i + 1])) {
      p |= elements[i + 1] >> 16;
      s |= elements[i + 1] >> 8 & 0xFF;
      ++i;
    }
    if (p != 0)
      w.Primaries.push_back(p);
    if (s != 0)
      w.Secondaries.push_back(s);
  }
  return true;
}

}  // namespace

Collator::Collator(const std::string& locale) : cp1251_(Cp1251Table()) {
  std::u16string rules = LocaleRules(locale) + std::u16string(kWordSortTailoring);
  collator_.reset(OpenTailored(rules));
  if (!collator_)  // a locale whose rules do not combine: the root order, still tailored
    collator_.reset(OpenTailored(std::u16string(kWordSortTailoring)));
  if (!collator_)
    throw std::runtime_error("ICU cannot open a collator");
  byCharacter_ = ComposesByCharacter(collator_.get(), cp1251_) && BuildCharacterKeys();
}

// Script reordering moves whole primary lead bytes; a character's own ICU key shows where
// its lead byte went. A lead byte that goes two ways, or is never seen, keeps ICU's keys.
bool Collator::BuildCharacterKeys() {
  std::array<Weights, 256> weights;
  std::array<int, 256> lead;
  lead.fill(-1);
  for (int i = 0; i < 256; ++i) {
    if (!CharacterWeights(collator_.get(), cp1251_[i], weights[i]))
      return false;
    if (weights[i].Primaries.empty())
      continue;
    const std::string key = IcuSortKey(std::string(1, static_cast<char>(i)));
    const int from = static_cast<int>(weights[i].Primaries.front() >> 24);
    const int to = key.empty() ? -1 : static_cast<unsigned char>(key[0]);
    if (to < 2 || (lead[from] >= 0 && lead[from] != to))
      return false;
    lead[from] = to;
  }
  std::array<std::vector<std::uint32_t>, 256> primaries, secondaries;
  for (int i = 0; i < 256; ++i) {
    for (std::uint32_t p : weights[i].Primaries) {
      const int to = lead[p >> 24];
      if (to < 0)
        return false;
      primaries[i].push_back((p & 0x00FFFFFFu) | static_cast<std::uint32_t>(to) << 24);
    }
    secondaries[i] = std::move(weights[i].Secondaries);
  }
  primary_ = RankedPieces(primaries);
  secondary_ = RankedPieces(secondaries);
  return true;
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
  std::string key;
  AppendKey(text, key);
  return key;
}

// Keys put together by character hold only weight bytes of 2 and above, so the level
// separator 1 keeps a shorter primary sequence first, as ICU orders it.
void Collator::AppendKey(std::string_view text, std::string& out) const {
  if (!byCharacter_) {
    out += IcuSortKey(text);
    return;
  }
  // One resize, then byte copies: appending each character's piece as a string is the
  // greater part of a sort's time.
  std::size_t length = 1;
  for (char c : text)
    length += primary_.Length(c) + secondary_.Length(c);
  const std::size_t at = out.size();
  out.resize(at + length);
  char* p = out.data() + at;
  for (char c : text)
    p = primary_.Copy(c, p);
  *p++ = '\x01';
  for (char c : text)
    p = secondary_.Copy(c, p);
}

std::string Collator::IcuSortKey(std::string_view text) const {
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
  // All keys in one buffer: one allocation, and the sort compares nearby bytes.
  std::size_t textBytes = 0;
  for (const std::string& text : texts)
    textBytes += text.size();
  std::string keys;
  keys.reserve(2 * textBytes + texts.size());  // a weight byte at each level per character
  std::vector<std::size_t> starts{0};
  starts.reserve(texts.size() + 1);
  for (const std::string& text : texts) {
    AppendKey(text, keys);
    starts.push_back(keys.size());
  }
  const auto key = [&](std::size_t i) {
    return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
  };
  // The first sixteen key bytes travel with each index, so most comparisons stay in place:
  // names of a music folder often share their first eight (a number and a word).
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
