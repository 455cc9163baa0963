// LNLList: node linking, cursor moves and removal. The list owns its nodes
// through raw links (each node owns its element); removeAll frees them
// iteratively, so long lists never recurse.
#include "package/documents/ln_llist.h"

#include <utility>

namespace talvorin {

struct LNLList::Node {
  Node *next = nullptr;
  Node *previous = nullptr;
  std::unique_ptr<LNListElement> element;
};

LNLList::~LNLList() { removeAll(); }

uint32_t LNLList::position() const {
  if (!positionKnown_) recountPosition();
  return position_;
}

void LNLList::recountPosition() const {
  uint32_t at = 0;
  for (const Node *node = first_; node != nullptr; node = node->next) {
    ++at;
    if (node == cursor_) break;
  }
  position_ = cursor_ == nullptr ? 0 : at;
  positionKnown_ = true;
}

bool LNLList::goTo(uint32_t n) {
  if (n == 0 || n > count_) return false;
  // Walk from whichever known node is nearest: first, cursor or last (the
  // cursor only when its position is known).
  Node *node = first_;
  uint32_t at = 1;
  const uint32_t fromCursor = !positionKnown_ ? count_ : n > position_ ? n - position_ : position_ - n;
  if (count_ - n < n - 1 && count_ - n < fromCursor) {
    node = last_;
    at = count_;
  } else if (fromCursor < n - 1) {
    node = cursor_;
    at = position_;
  }
  while (at < n) {
    node = node->next;
    ++at;
  }
  while (at > n) {
    node = node->previous;
    --at;
  }
  cursor_ = node;
  position_ = n;
  positionKnown_ = true;
  return true;
}

bool LNLList::next() {
  if (cursor_ == nullptr || cursor_->next == nullptr) return false;
  cursor_ = cursor_->next;
  ++position_;
  return true;
}

bool LNLList::previous() {
  if (cursor_ == nullptr || cursor_->previous == nullptr) return false;
  cursor_ = cursor_->previous;
  --position_;
  return true;
}

LNListElement *LNLList::current() const { return cursor_ == nullptr ? nullptr : cursor_->element.get(); }

void LNLList::link(Node *node, Node *before, Node *after, uint32_t at) {
  node->previous = before;
  node->next = after;
  if (before != nullptr) before->next = node;
  else first_ = node;
  if (after != nullptr) after->previous = node;
  else last_ = node;
  ++count_;
  cursor_ = node;
  position_ = at;
  positionKnown_ = true;
}

void LNLList::append(std::unique_ptr<LNListElement> element) {
  Node *node = new Node;
  node->element = std::move(element);
  link(node, last_, nullptr, count_ + 1);
}

void LNLList::insertAfter(std::unique_ptr<LNListElement> element) {
  if (cursor_ == nullptr) {
    append(std::move(element));
    return;
  }
  Node *node = new Node;
  node->element = std::move(element);
  link(node, cursor_, cursor_->next, position() + 1);
}

void LNLList::insertBefore(std::unique_ptr<LNListElement> element) {
  if (cursor_ == nullptr) {
    append(std::move(element));
    return;
  }
  Node *node = new Node;
  node->element = std::move(element);
  link(node, cursor_->previous, cursor_, position());
}

bool LNLList::replaceCurrent(std::unique_ptr<LNListElement> element) {
  if (cursor_ == nullptr) return false;
  cursor_->element = std::move(element);
  return true;
}

void LNLList::unlink(Node *node) {
  if (node->previous != nullptr) node->previous->next = node->next;
  else first_ = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  else last_ = node->previous;
  --count_;
  if (node->next != nullptr) {
    cursor_ = node->next;  // the next node moved up into the removed one's place
  } else {
    cursor_ = node->previous;
    position_ = count_;
    positionKnown_ = true;
  }
  delete node;
}

bool LNLList::removeCurrent() {
  if (cursor_ == nullptr) return false;
  // Same position when a next node moves up (known or not, as before).
  unlink(cursor_);
  return true;
}

bool LNLList::remove(Node *node) {
  if (node == nullptr) return false;
  if (node == cursor_) return removeCurrent();
  // The removed node's place is not counted: the cursor's position is known
  // again when it is needed, or when the removed node was the last.
  positionKnown_ = false;
  unlink(node);
  return true;
}

bool LNLList::moveTo(Node *node) {
  if (node == nullptr) return false;
  if (node != cursor_) {
    cursor_ = node;
    positionKnown_ = false;
  }
  return true;
}

void LNLList::removeAll() {
  Node *node = first_;
  while (node != nullptr) {
    Node *next = node->next;
    delete node;
    node = next;
  }
  first_ = last_ = cursor_ = nullptr;
  count_ = position_ = 0;
  positionKnown_ = true;
}

uint32_t LNLList::find(const LNListElement &probe) {
  uint32_t at = 1;
  for (Node *node = first_; node != nullptr; node = node->next, ++at) {
    if (node->element != nullptr && node->element->equals(probe)) {
      cursor_ = node;
      position_ = at;
      positionKnown_ = true;
      return at;
    }
  }
  return 0;
}

}  // namespace talvorin
