// The engine's doubly linked list. Each node is one engine allocation; the
// list owns copies of its elements (pointer elements are not owned).
#pragma once

#include "core/DuzAlloc.h"
#include "core/duzTypes.h"

namespace duz
{
namespace core
{

// Keeps elements in a chain of separately allocated nodes linked both ways, with pointers to the
// two ends and a running count. Appending and erasing relink neighbours without moving other
// nodes, so iterators, which are bare node pointers, stay usable until their own node is freed.
// The end position is a null pointer, reached by stepping past either end of the chain.
template <class T>
class list
{
private:
    struct SKListNode
    {
        // Both links start out null, so a node is a complete one-element chain before push_back
        // attaches it.
        explicit SKListNode(const T& e) : element(e) {}
        SKListNode* next = nullptr;
        SKListNode* prev = nullptr;
        T element;
    };

public:
    class ConstIterator;

    class Iterator
    {
    public:
        Iterator() = default;
        // Stepping reads the current node, so an iterator at end() must not be moved or
        // dereferenced in either direction. A backward walk starts from getLast() instead of
        // --end().
        Iterator& operator++() { Current = Current->next; return *this; }
        Iterator& operator--() { Current = Current->prev; return *this; }
        Iterator operator++(int) { Iterator tmp = *this; Current = Current->next; return tmp; }
        Iterator operator--(int) { Iterator tmp = *this; Current = Current->prev; return tmp; }
        bool operator==(const Iterator& other) const { return Current == other.Current; }
        bool operator!=(const Iterator& other) const { return Current != other.Current; }
        T& operator*() { return Current->element; }
        T* operator->() { return &Current->element; }

    private:
        explicit Iterator(SKListNode* begin) : Current(begin) {}
        SKListNode* Current = nullptr;
        friend class list<T>;
        // Lets the converting constructor of ConstIterator read the private Current.
        friend class ConstIterator;
    };

    class ConstIterator
    {
    public:
        ConstIterator() = default;
        ConstIterator(const Iterator& iter) : Current(iter.Current) {}
        ConstIterator& operator++() { Current = Current->next; return *this; }
        ConstIterator& operator--() { Current = Current->prev; return *this; }
        ConstIterator operator++(int) { ConstIterator tmp = *this; Current = Current->next; return tmp; }
        ConstIterator operator--(int) { ConstIterator tmp = *this; Current = Current->prev; return tmp; }
        bool operator==(const ConstIterator& other) const { return Current == other.Current; }
        bool operator!=(const ConstIterator& other) const { return Current != other.Current; }
        const T& operator*() const { return Current->element; }
        const T* operator->() const { return &Current->element; }

    private:
        explicit ConstIterator(SKListNode* begin) : Current(begin) {}
        SKListNode* Current = nullptr;
        friend class list<T>;
    };

    list() = default;

    // The assignment begins by clearing this list, which works on a new object because the member
    // initialisers have already set both ends to null.
    list(const list<T>& other) { *this = other; }

    ~list() { clear(); }

    list<T>& operator=(const list<T>& other)
    {
        // Without this test, self-assignment would clear the very nodes it is about to copy.
        if (&other == this)
            return *this;
        clear();
        for (SKListNode* node = other.First; node; node = node->next)
            push_back(node->element);
        return *this;
    }

    u32 size() const { return Size; }
    bool empty() const { return First == nullptr; }

    // Frees the nodes from the first along the next links.
    void clear()
    {
        while (First)
        {
            // The link must be read before the node that holds it is deleted.
            SKListNode* next = First->next;
            delete First;
            First = next;
        }
        Last = nullptr;
        Size = 0;
    }

    // Appends a node holding a copy of element.
    void push_back(const T& element)
    {
        SKListNode* node = DUZ_NEW SKListNode(element);
        if (!node)
            return; // heap exhausted: nothing appended
        // The old last node is still needed here and in the branch below, so Last moves only after
        // both links are made. In an empty list prev becomes null and the node serves as both
        // ends.
        node->prev = Last;
        if (First == nullptr)
            First = node;
        else
            Last->next = node;
        Last = node;
        ++Size;
    }

    Iterator begin() { return Iterator(First); }
    ConstIterator begin() const { return ConstIterator(First); }
    Iterator end() { return Iterator(nullptr); }
    ConstIterator end() const { return ConstIterator(nullptr); }
    Iterator getLast() { return Iterator(Last); }
    ConstIterator getLast() const { return ConstIterator(Last); }

    // Unlinks and frees the node it stands on; returns the following node.
    Iterator erase(Iterator it)
    {
        // The iterator must stand on a node of this list, not at end(). The successor is taken now
        // because the node is gone by the return; erasing the last node returns end().
        Iterator returnIterator(it);
        ++returnIterator;

        // An end node has no neighbour on that side, so the list's own pointer moves instead.
        // Erasing B from A, B, C links A to C and C back to A; erasing a sole node passes through
        // both first branches and leaves First and Last null.
        if (it.Current == First)
            First = it.Current->next;
        else
            it.Current->prev->next = it.Current->next;

        if (it.Current == Last)
            Last = it.Current->prev;
        else
            it.Current->next->prev = it.Current->prev;

        delete it.Current;
        --Size;
        return returnIterator;
    }

private:
    SKListNode* First = nullptr;
    SKListNode* Last = nullptr;
    u32 Size = 0;
};

} // namespace core
} // namespace duz
