#pragma once

#include <unicode/ucol.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using UniqueCollator = std::unique_ptr<UCollator, CollatorCloser>;

// The locale-aware, case-insensitive order of names: the locale's collation at secondary
// strength, with hyphen and apostrophe weighing only where the names are otherwise equal,
// as in a Windows word sort. `locale` is an ICU locale id; empty or unknown means the root
// collation. Throws when ICU cannot open even the root one.
UniqueCollator OpenWordSortCollator(const std::string& locale);

// Sorts texts by that order.
class Collator {
 public:
  // Texts are Windows-1251 bytes, or UTF-8 (names that keep letters Windows-1251 lacks).
  enum class Encoding { Cp1251, Utf8 };

  explicit Collator(const std::string& locale);
  // The user's collation locale, from LC_ALL, LC_COLLATE or LANG.
  static Collator ForUserLocale();

  // Indexes of `texts` in ascending order, equal texts in their given order; each key is
  // computed once.
  std::vector<std::size_t> SortedOrder(const std::vector<std::string>& texts,
                                       Encoding encoding = Encoding::Cp1251) const;

 private:
  UniqueCollator collator_;
};

// The ICU locale id for a POSIX locale name: "ru_RU.UTF-8" gives "ru_RU"; "C", "POSIX",
// "C.UTF-8" and "" give the root ("").
std::string CollationLocale(std::string_view posixName);
// The POSIX name that decides collation: the first non-empty of LC_ALL, LC_COLLATE, LANG.
std::string UserCollationName();

}  // namespace corvane::platform
