// LNText over the runtime's text-list calls: parsing a stored value into
// entries and building the Notes list back, with the 64306-byte limit.
#include "package/documents/ln_text.h"

#include <algorithm>

#include "notes/api/item.h"
#include "package/core/error_context.h"

namespace talvorin {

namespace {

int32_t tooLarge() { return fieldFailure(kTextTooLarge, "Text data too large - can not exceed 64306"); }
int32_t outOfRange() { return fieldFailure(kTextOutOfRange, "Text item out of range"); }

// A memory handle of the runtime, freed with the object.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  ~MemoryBlock() {
    // The handle stays null until ListAllocate fills it, so an early return from synchronize()
    // frees just what was allocated.
    if (handle != NULLHANDLE) OSMemFree(handle);
  }
  // Copying is barred because two owners would free the same handle.
  MemoryBlock(const MemoryBlock &) = delete;
  MemoryBlock &operator=(const MemoryBlock &) = delete;
  DHANDLE handle = NULLHANDLE;
};

}  // namespace

LNText::LNText(std::string_view name, uint16_t type, uint16_t flags) : LNField(name, type, flags) {
  // A new field has no raw value to read, so it starts typed and synchronize() will write it even
  // when nothing is added.
  setTypedForm(true);
}

void LNText::dump(std::ostream &out) {
  LNField::dump(out);
  parse();
  for (const std::string &text : entries_) out << "      Value: " << text << "\n";
}

// Zero or one entry counts as plain text without list overhead: "abc" is 3 bytes, while "abc" and
// "de" make 2 + 5 + 4 = 11.
size_t LNText::sizeOf(const std::vector<std::string> &entries) {
  if (entries.size() <= 1) return entries.empty() ? 0 : entries.front().size();
  size_t total = 2;
  for (const std::string &text : entries) total += text.size() + 2;
  return total;
}

size_t LNText::size() {
  parse();
  return sizeOf(entries_);
}

// parse() does not call this, so a loaded list of one entry stays a list until an edit retypes it.
void LNText::retype() { setType(entries_.size() > 1 ? TYPE_TEXT_LIST : TYPE_TEXT); }

int32_t LNText::parse() {
  if (inTypedForm()) return 0;
  // Entries are gathered aside, so a failed read leaves the field in raw form with its old
  // entries, and the next call tries again.
  std::vector<std::string> entries;
  if (const std::string *bytes = rawValue(1); bytes != nullptr) {
    if (type() != TYPE_TEXT_LIST) {
      // An empty stored text still gives one empty entry; only a missing value gives none.
      entries.push_back(*bytes);
    } else {
      // A value under two bytes cannot hold the entry count and is read as an empty list.
      const WORD count = bytes->size() >= 2 ? ListGetNumEntries(bytes->data(), 0) : 0;
      for (WORD i = 0; i < count; ++i) {
        const char *text = nullptr;
        WORD length = 0;
        STATUS status = ListGetText(bytes->data(), static_cast<DWORD>(bytes->size()), 0, i, &text, &length);
        if (status != NOERROR) {
          reportNotesStatus(status);
          return status;
        }
        entries.emplace_back(text, length);
      }
    }
  }
  entries_ = std::move(entries);
  setTypedForm(true);
  return 0;
}

int32_t LNText::synchronize() {
  if (!inTypedForm()) return 0;
  std::string value;
  if (type() != TYPE_TEXT_LIST) {
    if (!entries_.empty()) value = entries_.front();
    if (value.size() > kMaxTextSize) return tooLarge();
  } else {
    MemoryBlock list;
    WORD listSize = 0;
    // Checking the total before building also keeps the WORD casts below exact: no entry can pass
    // 64302 bytes, nor the count 32152.
    size_t total = 2;
    for (const std::string &text : entries_) {
      total += text.size() + 2;
      if (total > kMaxTextSize) return tooLarge();
    }
    STATUS status = ListAllocate(static_cast<DWORD>(kMaxTextSize), 0, &list.handle, &listSize);
    for (size_t i = 0; status == NOERROR && i < entries_.size(); ++i) {
      status = ListAddEntry(list.handle, 0, &listSize, static_cast<WORD>(i), entries_[i].data(),
                            static_cast<WORD>(entries_[i].size()));
    }
    if (status != NOERROR) {
      reportNotesStatus(status);
      return status;
    }
    const char *bytes = static_cast<const char *>(OSLock(list.handle));
    // The bytes are copied while the block is locked, because the list is freed when this branch
    // ends.
    value.assign(bytes, listSize);
    OSUnlock(list.handle);
  }
  // The old value is dropped only here, so every failure above leaves it in place.
  clearValues();
  appendValue(std::move(value));  // leaves typed form
  return 0;
}

uint32_t LNText::count() {
  parse();
  return static_cast<uint32_t>(entries_.size());
}

int32_t LNText::entry(uint32_t n, std::string *text) {
  if (const int32_t status = parse(); status != 0) return status;
  if (n == 0 || n > entries_.size()) return outOfRange();
  *text = entries_[n - 1];
  return 0;
}

int32_t LNText::add(std::string_view text) {
  if (const int32_t status = parse(); status != 0) return status;
  entries_.emplace_back(text);
  retype();
  return 0;
}

int32_t LNText::insertAfter(uint32_t n, std::string_view text) {
  if (const int32_t status = parse(); status != 0) return status;
  if (!entries_.empty() && n > entries_.size()) return outOfRange();
  // In an empty list any n is clamped to index 0; with three entries, n = 2 makes the new text the
  // third.
  entries_.emplace(entries_.begin() + std::min<size_t>(n, entries_.size()), text);
  retype();
  return 0;
}

int32_t LNText::insertBefore(uint32_t n, std::string_view text) {
  if (const int32_t status = parse(); status != 0) return status;
  if (!entries_.empty() && n > entries_.size()) return outOfRange();
  // Both 0 and 1 insert at the start; n = 2 gives index 1, ahead of the old second entry.
  entries_.emplace(entries_.begin() + (n == 0 ? 0 : std::min<size_t>(n - 1, entries_.size())), text);
  retype();
  return 0;
}

int32_t LNText::set(uint32_t n, std::string_view text) {
  if (const int32_t status = parse(); status != 0) return status;
  if (n == 0 || n > entries_.size() + 1) return outOfRange();
  // The change is tried on a copy, so a text that is too large leaves the entries as they were.
  std::vector<std::string> changed = entries_;
  if (n == changed.size() + 1) changed.emplace_back(text);
  else changed[n - 1] = text;
  if (sizeOf(changed) > kMaxTextSize) return tooLarge();
  entries_ = std::move(changed);
  retype();
  return 0;
}

int32_t LNText::appendTo(uint32_t n, std::string_view text) {
  if (const int32_t status = parse(); status != 0) return status;
  if (n == 0 || n > entries_.size()) return set(n, text);
  // Growing an entry adds no list overhead, so the current size plus the new bytes is the exact
  // result, and the type need not change.
  if (size() + text.size() > kMaxTextSize) return tooLarge();
  entries_[n - 1].append(text);
  return 0;
}

void LNText::remove(uint32_t n) {
  if (parse() != 0) return;
  if (n == 0 || n > entries_.size()) return;
  entries_.erase(entries_.begin() + (n - 1));
  retype();
}

void LNText::removeAll() {
  // Typed form is needed even to drop everything: in raw form synchronize() would write nothing
  // and the next parse() would bring the stored entries back.
  if (parse() != 0) return;
  entries_.clear();
  retype();
}

}  // namespace talvorin
