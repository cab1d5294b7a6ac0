/*
 * Packs renames into one name buffer with a parallel index, and turns them back into views or
 * owning copies. Both list constructors measure the names first, then append pair by pair through
 * emplace_back, which keeps buffer and index in step even when memory runs out. Views point into
 * the buffer, so growing it leaves earlier ones dangling.
 */
#include "store/JournalPairs.h"

#include <functional>
#include <stdexcept>

namespace corvane::store {
namespace {

// The pairs given, their names' room taken once.
template <class Pairs>
void Fill(JournalPairs& list, const Pairs& pairs) {
  std::size_t bytes = 0;
  // The 2 is for the NUL after each name: "a" to "bc" takes 1 + 2 + 2 = 5 bytes.
  for (const JournalPair& pair : pairs)
    bytes += pair.Old.size() + pair.New.size() + 2;
  list.reserve(pairs.size(), bytes);
  for (const JournalPair& pair : pairs)
    list.push_back(pair);
}

}  // namespace

JournalPairs::JournalPairs(std::initializer_list<JournalPair> pairs) {
  Fill(*this, pairs);
}

JournalPairs::JournalPairs(const std::vector<JournalPair>& pairs) {
  Fill(*this, pairs);
}

JournalPairView JournalPairs::at(std::size_t k) const {
  if (k >= size())
    throw std::out_of_range("no pair " + std::to_string(k) + " of " + std::to_string(size()));
  return (*this)[k];
}

void JournalPairs::emplace_back(std::string_view old, std::string_view to, bool caseOnly,
                                FileIdentity id) {
  // Names of this very list would move as the buffer grows.
  const auto inside = [this](std::string_view name) {
    // std::less orders pointers into unrelated buffers too, where a plain < gives no dependable
    // answer.
    const std::less<const char*> before;
    return !name.empty() && !names_.empty() && !before(name.data(), names_.data()) &&
           before(name.data(), names_.data() + names_.size());
  };
  // The copies lie outside the buffer, so the second call goes straight on to append.
  if (inside(old) || inside(to)) {
    const std::string o(old), t(to);
    emplace_back(o, t, caseOnly, id);
    return;
  }
  Entry e;
  // With 5 bytes stored, "a" to "bc" gets Old 5 and New 7, and the buffer ends at 10.
  e.Old = names_.size();
  e.New = e.Old + old.size() + 1;
  e.Id = id;
  e.CaseOnly = caseOnly;
  // The index first: a failure to grow it leaves the names as they were.
  index_.push_back(e);
  try {
    names_.insert(names_.end(), old.begin(), old.end());
    names_.push_back('\0');
    names_.insert(names_.end(), to.begin(), to.end());
    names_.push_back('\0');
  } catch (...) {
    // The last entry's new name runs to the buffer's end, so leftover bytes would lengthen it.
    // Shrinking back needs no memory.
    index_.pop_back();
    names_.resize(e.Old);
    throw;
  }
}

void JournalPairs::reserve(std::size_t pairs, std::size_t nameBytes) {
  index_.reserve(pairs);
  names_.reserve(nameBytes);
}

void JournalPairs::clear() {
  index_.clear();
  names_.clear();
}

void JournalPairs::shrink_to_fit() {
  index_.shrink_to_fit();
  names_.shrink_to_fit();
}

std::vector<JournalPair> JournalPairs::ToVector() const {
  std::vector<JournalPair> pairs;
  pairs.reserve(size());
  for (const JournalPairView pair : *this)
    pairs.push_back(pair.Copy());
  return pairs;
}

bool operator==(const JournalPairs& a, const std::vector<JournalPair>& b) {
  if (a.size() != b.size())
    return false;
  // Equal sizes keep the unchecked a[k] in range.
  for (std::size_t k = 0; k < b.size(); ++k) {
    if (!(a[k] == b[k]))
      return false;
  }
  return true;
}

}  // namespace corvane::store
