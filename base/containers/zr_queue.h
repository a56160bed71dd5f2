// A first-in-first-out queue of pointers. It owns its nodes, not the items,
// and has no lock: it belongs to one thread at a time.
#pragma once

class ZrQueue {
public:
    ZrQueue() = default;
    ~ZrQueue();
    ZrQueue(const ZrQueue&) = delete;
    ZrQueue& operator=(const ZrQueue&) = delete;

    // Appends at the tail; true.
    bool Push(void* item);
    // False when empty (item untouched); otherwise removes the head into item.
    bool Pop(void** item);
    // As Pop without removing.
    bool Peek(void** item) const;
    bool IsEmpty() const { return head == nullptr; }

    struct Node {
        void* item;
        Node* next;
    };
    Node* head = nullptr;
    Node* tail = nullptr;
};
