// LNLList: the package's owning doubly linked list with a cursor, on which
// documents, fields, values and time objects are built. It owns its elements
// (LNListElement, destroyed through the virtual destructor) and finds them by
// their virtual equality. Not thread-safe; every list lives within one call.
#pragma once

#include <cstdint>
#include <memory>

namespace talvorin {

// What a list holds. Subclasses override equals to say which probe they
// accept in LNLList::find; the default accepts only the element itself.
class LNListElement {
 public:
  LNListElement() = default;
  virtual ~LNListElement() = default;
  virtual bool equals(const LNListElement &probe) const { return this == &probe; }

 protected:
  // Copying an element is a subclass's decision (LNTimeDate copies its value).
  LNListElement(const LNListElement &) = default;
  LNListElement &operator=(const LNListElement &) = default;
};

// Positions are 1-based; position 0 means "no cursor" and occurs only while
// the list is empty. Every operation that moves the cursor keeps position and
// node in step. A list is itself an element, so lists can hold lists.
// Copying is disabled: a list owns what it holds.
class LNLList : public LNListElement {
 public:
  // One element's place in the list, as currentNode gives it; it stays valid
  // while that element is in the list.
  struct Node;

  LNLList() = default;
  ~LNLList() override;
  LNLList(const LNLList &) = delete;
  LNLList &operator=(const LNLList &) = delete;

  uint32_t count() const { return count_; }
  // 1-based position of the cursor; 0 when the list is empty.
  uint32_t position() const;

  // Moves the cursor to position n. Returns false, cursor unchanged, when n is
  // 0 or beyond the count.
  bool goTo(uint32_t n);
  // Moves the cursor one node on or back; false (cursor unchanged) at the end.
  bool next();
  bool previous();

  // The element under the cursor (still owned by the list), or nullptr when
  // the list is empty.
  LNListElement *current() const;
  // The current element as T, or nullptr when empty or of another type.
  template <typename T>
  T *currentAs() const {
    return dynamic_cast<T *>(current());
  }

  // Each takes ownership of element (which must not be null) and leaves the
  // cursor on it. insertAfter and insertBefore on an empty list make element
  // the only one.
  void append(std::unique_ptr<LNListElement> element);
  void insertAfter(std::unique_ptr<LNListElement> element);
  void insertBefore(std::unique_ptr<LNListElement> element);

  // Destroys the current element and puts element in its place. Returns false
  // when the list is empty; element is then destroyed.
  bool replaceCurrent(std::unique_ptr<LNListElement> element);
  // Destroys the current element; the cursor moves to the next node, or to the
  // previous one when the last node was removed. False when the list is empty.
  bool removeCurrent();
  // Destroys every element; the list is empty afterwards.
  void removeAll();

  // The place of the element under the cursor; nullptr when the list is empty.
  Node *currentNode() const { return cursor_; }
  // Destroys the element at node (a place in this list) without walking the
  // list: the cursor is left as removeCurrent would leave it with the cursor
  // on that element. False, nothing removed, for a null node.
  bool remove(Node *node);
  // Puts the cursor on node (a place in this list) without walking the list;
  // its position is counted when it is next needed. False, cursor unchanged,
  // for a null node.
  bool moveTo(Node *node);

  // Walks from the first node and stops at the first element whose equals
  // accepts probe: the cursor is left there and its position returned. Returns
  // 0, cursor unchanged, when no element accepts it.
  uint32_t find(const LNListElement &probe);

 private:
  // Links node between before and after (either may be null) and puts the
  // cursor on it at position at.
  void link(Node *node, Node *before, Node *after, uint32_t at);
  // Unlinks and destroys node, leaving the cursor on the node after it (or
  // the one before when it was the last).
  void unlink(Node *node);
  // Counts the cursor's position again when a removal elsewhere left it
  // unknown.
  void recountPosition() const;

  uint32_t count_ = 0;
  // Valid while positionKnown_; a removal away from the cursor leaves it
  // unknown until it is needed, so that removing costs the same anywhere.
  mutable uint32_t position_ = 0;
  mutable bool positionKnown_ = true;
  Node *cursor_ = nullptr;
  Node *first_ = nullptr;
  Node *last_ = nullptr;
};

}  // namespace talvorin
