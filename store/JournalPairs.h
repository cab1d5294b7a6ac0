#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::store {

// A file's device and inode as the run found it; zero when it is not known (a journal of
// the first format, or a file the plan did not open).
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool Known() const { return Inode != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// One rename of a run: names inside the folder, exact disk bytes.
struct JournalPair {
  JournalPair() = default;
  JournalPair(std::string old, std::string to, bool caseOnly = false, FileIdentity id = {})
      : Old(std::move(old)), New(std::move(to)), CaseOnly(caseOnly), Id(id) {}
  std::string Old;
  std::string New;
  // A case-only change on a file system that ignores case moves the file through the
  // temporary name "." + Old + ".corvane-move-<pid>-<n>" first; recorded so a reader knows.
  bool CaseOnly = false;
  FileIdentity Id;
};

// A pair as JournalPairs keeps it. Given out by JournalPairs, each name is followed by a NUL,
// so its data() may go to a system call as it is.
struct JournalPairView {
  std::string_view Old;
  std::string_view New;
  bool CaseOnly = false;
  FileIdentity Id;
  bool operator==(const JournalPairView&) const = default;
  friend bool operator==(const JournalPairView& a, const JournalPair& b) {
    return a.Old == b.Old && a.New == b.New && a.CaseOnly == b.CaseOnly && a.Id == b.Id;
  }
  JournalPair Copy() const { return {std::string(Old), std::string(New), CaseOnly, Id}; }
};

// A folder's pairs packed: their names one after the other in one buffer, and 40 bytes of
// index a pair, so that a run of a million renames is not two million heap blocks.
class JournalPairs {
 public:
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = JournalPairView;
    using difference_type = std::ptrdiff_t;
    using reference = JournalPairView;
    // What -> gives: the view, held by value.
    struct pointer {
      JournalPairView View;
      const JournalPairView* operator->() const { return &View; }
    };

    Iterator() = default;
    JournalPairView operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return {**this}; }
    JournalPairView operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { return {list_, at_++}; }
    Iterator& operator--() { return --at_, *this; }
    Iterator operator--(int) { return {list_, at_--}; }
    Iterator& operator+=(difference_type n) { return at_ += std::size_t(n), *this; }
    Iterator& operator-=(difference_type n) { return at_ -= std::size_t(n), *this; }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return difference_type(a.at_) - difference_type(b.at_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

   private:
    friend class JournalPairs;
    Iterator(const JournalPairs* list, std::size_t at) : list_(list), at_(at) {}
    const JournalPairs* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using const_iterator = Iterator;
  using iterator = Iterator;
  using value_type = JournalPairView;
  using size_type = std::size_t;

  JournalPairs() = default;
  JournalPairs(std::initializer_list<JournalPair> pairs);
  explicit JournalPairs(const std::vector<JournalPair>& pairs);

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // The room taken, in pairs and in name bytes.
  std::size_t capacity() const { return index_.capacity(); }
  std::size_t NameCapacity() const { return names_.capacity(); }
  std::size_t NameBytes() const { return names_.size(); }

  JournalPairView operator[](std::size_t k) const {
    const Entry& e = index_[k];
    const std::size_t end = k + 1 < index_.size() ? index_[k + 1].Old : names_.size();
    return {std::string_view(names_.data() + e.Old, e.New - e.Old - 1),
            std::string_view(names_.data() + e.New, end - e.New - 1), e.CaseOnly, e.Id};
  }
  JournalPairView at(std::size_t k) const;  // throws std::out_of_range past the end
  JournalPairView front() const { return (*this)[0]; }
  JournalPairView back() const { return (*this)[size() - 1]; }

  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }
  std::reverse_iterator<Iterator> rbegin() const { return std::reverse_iterator(end()); }
  std::reverse_iterator<Iterator> rend() const { return std::reverse_iterator(begin()); }

  void push_back(const JournalPair& pair) {
    emplace_back(pair.Old, pair.New, pair.CaseOnly, pair.Id);
  }
  void emplace_back(const JournalPairView& pair) {
    emplace_back(pair.Old, pair.New, pair.CaseOnly, pair.Id);
  }
  void emplace_back(std::string_view old, std::string_view to, bool caseOnly = false,
                    FileIdentity id = {});
  // Room for `pairs` pairs whose names take `nameBytes` bytes in all.
  void reserve(std::size_t pairs, std::size_t nameBytes = 0);
  void clear();  // keeps the room, as a vector does
  void shrink_to_fit();

  std::vector<JournalPair> ToVector() const;
  friend bool operator==(const JournalPairs& a, const JournalPairs& b) {
    return a.names_ == b.names_ && a.index_ == b.index_;
  }
  friend bool operator==(const JournalPairs& a, const std::vector<JournalPair>& b);

 private:
  // Old and New: where the names begin in names_, each followed by a NUL; the new name ends
  // where the next pair's old one begins.
  struct Entry {
    std::size_t Old = 0;
    std::size_t New = 0;
    FileIdentity Id;
    bool CaseOnly = false;
    bool operator==(const Entry&) const = default;
  };
  std::vector<char> names_;
  std::vector<Entry> index_;
};

}  // namespace corvane::store
