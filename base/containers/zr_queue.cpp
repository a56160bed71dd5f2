/*
 * Links heap nodes from head to tail so that adding and removing each touch one end; the
 * destructor frees leftover nodes but not their items.
 */
#include "base/containers/zr_queue.h"

ZrQueue::~ZrQueue() {
    while (head) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

bool ZrQueue::Push(void* item) {
    Node* node = new Node{item, nullptr};
    if (tail) {
        tail->next = node;
    } else {
        head = node;
    }
    tail = node;
    return true;
}

bool ZrQueue::Pop(void** item) {
    if (!head)
        return false;
    Node* node = head;
    *item = node->item;
    head = node->next;
    // Without this the next Push would write into the freed node.
    if (!head)
        tail = nullptr;
    delete node;
    return true;
}

bool ZrQueue::Peek(void** item) const {
    if (!head)
        return false;
    *item = head->item;
    return true;
}
