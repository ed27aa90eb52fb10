// The player's growable array and hash table. Elements are moved by byte
// copies when a buffer is reallocated or an element removed, so every type
// kept here must survive being moved that way (all the player's types do:
// none points into itself).
#pragma once

#include "base/ev_types.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace swf
{

template <class T>
class array
{
public:
    array() : m_buffer(nullptr), m_size(0), m_capacity(0), m_static_buffer(false) {}

    // An array over a buffer it does not own: never reallocated or freed.
    array(T* static_buffer, int capacity)
        : m_buffer(static_buffer), m_size(0), m_capacity(capacity), m_static_buffer(true)
    {
    }

    array(const array& other) : array() { *this = other; }
    ~array() { clear(); }

    array& operator=(const array& other)
    {
        if (this == &other)
            return *this;
        resize(other.m_size);
        for (int i = 0; i < m_size; ++i)
            m_buffer[i] = other.m_buffer[i];
        return *this;
    }

    T& operator[](int i) { return m_buffer[i]; }
    const T& operator[](int i) const { return m_buffer[i]; }
    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool is_static_buffer() const { return m_static_buffer; }
    T* data() { return m_buffer; }
    const T* data() const { return m_buffer; }
    T& back() { return m_buffer[m_size - 1]; }
    const T& back() const { return m_buffer[m_size - 1]; }

    void resize(int n)
    {
        const int old_size = m_size;
        for (int i = n; i < old_size; ++i)
            m_buffer[i].~T();
        if (n > 0 && m_capacity < n)
            reserve(n + n / 2);
        for (int i = old_size; i < n; ++i)
            new (static_cast<void*>(m_buffer + i)) T();
        m_size = n;
    }

    void reserve(int n)
    {
        if (m_static_buffer)
            return;
        const int old_capacity = m_capacity;
        m_capacity = n;
        if (n == 0)
        {
            SwfFree(m_buffer);
            m_buffer = nullptr;
        }
        else if (m_buffer)
        {
            m_buffer = static_cast<T*>(SwfRealloc(m_buffer, static_cast<unsigned int>(sizeof(T) * n),
                                                  static_cast<unsigned int>(sizeof(T) * old_capacity),
                                                  MEM_HINT_DEFAULT));
        }
        else
        {
            m_buffer = static_cast<T*>(SwfAlloc(static_cast<unsigned int>(sizeof(T) * n), MEM_HINT_DEFAULT));
        }
    }

    // Drops the last element (the array must not be empty).
    void pop_back()
    {
        --m_size;
        m_buffer[m_size].~T();
    }

    void push_back(const T& value)
    {
        const int m = m_size + 1;
        if (m > m_capacity)
        {
            // The value may live in this array's own buffer: copy it first.
            T copy(value);
            reserve(m + m / 2);
            new (static_cast<void*>(m_buffer + m_size)) T(copy);
        }
        else
        {
            new (static_cast<void*>(m_buffer + m_size)) T(value);
        }
        m_size = m;
    }

    void append(const T* items, int count)
    {
        if (count < 1)
            return;
        const int start = m_size;
        resize(m_size + count);
        for (int i = 0; i < count; ++i)
            m_buffer[start + i] = items[i];
    }

    void append(const array& other) { append(other.m_buffer, other.m_size); }

    void remove(int i)
    {
        if (m_size == 1)
        {
            resize(0);
            return;
        }
        m_buffer[i].~T();
        std::memmove(static_cast<void*>(m_buffer + i), static_cast<const void*>(m_buffer + i + 1),
                     sizeof(T) * (m_size - i - 1));
        --m_size;
    }

    void clear()
    {
        resize(0);
        if (!m_static_buffer)
        {
            SwfFree(m_buffer);
            m_buffer = nullptr;
            m_capacity = 0;
        }
    }

    void release_buffer() { clear(); }

private:
    T* m_buffer;
    int m_size;
    int m_capacity;
    bool m_static_buffer;
};

// The hash value no entry may hold; functors give this in its place.
const std::uint32_t HASH_RESERVED_VALUE = 0xFFFFFFFFu;
const std::uint32_t HASH_RESERVED_STAND_IN = 0xFFFF7FFFu;

inline std::uint32_t hash_avoid_reserved(std::uint32_t h)
{
    return h == HASH_RESERVED_VALUE ? HASH_RESERVED_STAND_IN : h;
}

// Hashes the bytes of a key of fixed size, last byte first.
template <class T>
struct fixed_size_hash
{
    std::uint32_t operator()(const T& key) const
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&key);
        std::uint32_t h = 5381;
        for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i)
            h = h * 65599u + bytes[i];
        return hash_avoid_reserved(h);
    }
};

// Open addressing with the chains kept inside the table: an entry's home slot
// is its hash masked by the table size, and a chain links the entries of one
// home slot through their slot indexes.
//
// A new entry whose home slot is taken goes to the first empty slot after
// it. Keys whose hashes crowd into one region of the table (small integer
// ids do: their low bits take only a few thousand values) would make that
// search walk the whole crowded run at every insertion, a cost that grows
// with the square of the count. Behind the entries the block therefore keeps,
// per slot, a link towards the next slot that may be empty: every slot from
// a slot up to its link's target is taken, links followed are pointed
// straight at the empty slot found, and a slot that fills links to the next
// one. Slots only fill while entries are added, so the first empty slot
// after any slot is found in near-constant time, and it is the same slot
// the plain walk would find. A removal (rare: arrays popping their last
// element) opens a slot that earlier links may jump over; the search then
// finds some empty slot, not always the first.
template <class K, class V, class F = fixed_size_hash<K>>
class hash
{
public:
    struct entry
    {
        int next_in_chain; // -2 empty, -1 end of chain, else the next slot
        std::uint32_t hash_value;
        K key;
        V value;

        bool is_empty() const { return next_in_chain == -2; }
        bool is_live() const { return next_in_chain != -2 && hash_value != HASH_RESERVED_VALUE; }
    };

    hash() : m_table(nullptr) {}
    explicit hash(int capacity) : m_table(nullptr) { set_raw_capacity(capacity); }
    hash(const hash& other) : m_table(nullptr) { *this = other; }
    ~hash() { clear(); }

    hash& operator=(const hash& other)
    {
        if (this == &other)
            return *this;
        clear();
        if (!other.m_table)
            return *this;
        set_raw_capacity(other.capacity());
        for (int i = 0; i <= other.m_table->size_mask; ++i)
        {
            const entry& e = other.entry_at(i);
            if (e.is_live())
                add(e.key, e.value);
        }
        return *this;
    }

    int size() const { return m_table ? m_table->entry_count : 0; }
    // Slots of the table (0 without one).
    int capacity() const { return m_table ? m_table->size_mask + 1 : 0; }

    void add(const K& key, const V& value)
    {
        if (!m_table)
            set_raw_capacity(8);
        else if (m_table->entry_count * 3 > capacity() * 2)
            set_raw_capacity(capacity() * 2);
        insert_entry(key, value, F()(key));
    }

    void set(const K& key, const V& value)
    {
        const int index = find_index(key);
        if (index >= 0)
            mutable_entry_at(index).value = value;
        else
            add(key, value);
    }

    bool get(const K& key, V* out) const
    {
        const int index = find_index(key);
        if (index < 0)
            return false;
        if (out)
            *out = entry_at(index).value;
        return true;
    }

    int find_index(const K& key) const
    {
        if (!m_table)
            return -1;
        const std::uint32_t h = F()(key);
        int index = static_cast<int>(h & static_cast<std::uint32_t>(m_table->size_mask));
        const entry* e = &entry_at(index);
        if (e->is_empty() || home_of(*e) != index)
            return -1;
        for (;;)
        {
            if (e->hash_value == h && e->key == key)
                return index;
            index = e->next_in_chain;
            if (index < 0)
                return -1;
            e = &entry_at(index);
        }
    }

    // Takes the key's entry out of its chain (the next entry of a chain
    // moves up into the head's slot). False when the key is absent.
    bool remove(const K& key)
    {
        const int index = find_index(key);
        if (index < 0)
            return false;
        entry& e = mutable_entry_at(index);
        const int home = home_of(e);
        int emptied = index;
        if (home == index)
        {
            const int next = e.next_in_chain;
            e.key.~K();
            e.value.~V();
            if (next >= 0)
            {
                move_entry(e, mutable_entry_at(next));
                emptied = next;
            }
        }
        else
        {
            int prev = home;
            while (mutable_entry_at(prev).next_in_chain != index)
                prev = mutable_entry_at(prev).next_in_chain;
            mutable_entry_at(prev).next_in_chain = e.next_in_chain;
            e.key.~K();
            e.value.~V();
        }
        mutable_entry_at(emptied).next_in_chain = -2;
        m_table->entry_count--;
        // A slot freed behind links that jump over it could leave the blank
        // search circling taken slots: every link is laid again.
        int* links = blank_links();
        for (int i = 0; i <= m_table->size_mask; ++i)
            links[i] = mutable_entry_at(i).is_empty() ? i : ((i + 1) & m_table->size_mask);
        return true;
    }

    void set_raw_capacity(int n)
    {
        if (n < 1)
        {
            clear();
            return;
        }
        int new_capacity = 8;
        while (new_capacity < n)
            new_capacity *= 2;
        // A table smaller than its entries need would have no blank slot
        // left for probing: keep the load rule of add.
        const int entries = size();
        while (entries * 3 > new_capacity * 2)
            new_capacity *= 2;
        if (m_table && new_capacity == capacity())
            return;

        table* old = m_table;
        m_table = static_cast<table*>(SwfAlloc(static_cast<unsigned int>(block_bytes(new_capacity)), MEM_HINT_DEFAULT));
        m_table->entry_count = 0;
        m_table->size_mask = new_capacity - 1;
        int* links = blank_links();
        for (int i = 0; i < new_capacity; ++i)
        {
            mutable_entry_at(i).next_in_chain = -2;
            links[i] = i;
        }
        if (old)
        {
            entry* old_entries = reinterpret_cast<entry*>(reinterpret_cast<char*>(old) + k_entries_offset);
            for (int i = 0; i <= old->size_mask; ++i)
            {
                entry& e = old_entries[i];
                if (!e.is_empty())
                {
                    if (e.is_live())
                        insert_entry(e.key, e.value, e.hash_value);
                    e.key.~K();
                    e.value.~V();
                }
            }
            SwfFree(old);
        }
    }

    void clear()
    {
        if (!m_table)
            return;
        for (int i = 0; i <= m_table->size_mask; ++i)
        {
            entry& e = mutable_entry_at(i);
            if (!e.is_empty())
            {
                e.key.~K();
                e.value.~V();
            }
        }
        SwfFree(m_table);
        m_table = nullptr;
    }

    bool is_empty() const { return size() == 0; }

    // Visits the live entries in slot order.
    class const_iterator
    {
    public:
        const_iterator(const hash* owner, int index) : m_owner(owner), m_index(index) { skip_blank(); }
        const entry& operator*() const { return m_owner->entry_at(m_index); }
        const entry* operator->() const { return &m_owner->entry_at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            skip_blank();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_owner == o.m_owner && m_index == o.m_index; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }
        int index() const { return m_index; }

    private:
        void skip_blank()
        {
            while (m_index < m_owner->capacity() && !m_owner->entry_at(m_index).is_live())
                ++m_index;
        }
        const hash* m_owner;
        int m_index;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, capacity()); }
    const_iterator find(const K& key) const
    {
        const int index = find_index(key);
        return index < 0 ? end() : const_iterator(this, index);
    }

    // Entry access by slot (for tests and the iterator).
    const entry& entry_at(int index) const
    {
        return reinterpret_cast<const entry*>(reinterpret_cast<const char*>(m_table) + k_entries_offset)[index];
    }

private:
    struct table
    {
        int entry_count;
        int size_mask;
    };
    // The entries follow the header at their own alignment, and the links
    // towards empty slots follow the entries.
    static const size_t k_entries_offset = (sizeof(table) + alignof(entry) - 1) / alignof(entry) * alignof(entry);
    static size_t links_offset(int capacity)
    {
        const size_t end = k_entries_offset + sizeof(entry) * static_cast<size_t>(capacity);
        return (end + alignof(int) - 1) / alignof(int) * alignof(int);
    }
    static size_t block_bytes(int capacity) { return links_offset(capacity) + sizeof(int) * static_cast<size_t>(capacity); }
    int* blank_links() { return reinterpret_cast<int*>(reinterpret_cast<char*>(m_table) + links_offset(capacity())); }

    // The first empty slot at or after index, going round the table; every
    // link followed is pointed straight at it. A removal opens a slot that
    // links made earlier jump over; should such links lead round the whole
    // table, they are laid again from the slots as they are.
    int first_blank_from(int index)
    {
        int* links = blank_links();
        int blank = index;
        for (int steps = 0; links[blank] != blank; ++steps)
        {
            if (steps > m_table->size_mask)
            {
                for (int i = 0; i <= m_table->size_mask; ++i)
                    links[i] = mutable_entry_at(i).is_empty() ? i : ((i + 1) & m_table->size_mask);
                steps = 0;
                blank = index;
                continue;
            }
            blank = links[blank];
        }
        while (index != blank)
        {
            const int next = links[index];
            links[index] = blank;
            index = next;
        }
        return blank;
    }

    void mark_taken(int index) { blank_links()[index] = (index + 1) & m_table->size_mask; }

    entry& mutable_entry_at(int index)
    {
        return reinterpret_cast<entry*>(reinterpret_cast<char*>(m_table) + k_entries_offset)[index];
    }
    int home_of(const entry& e) const
    {
        return static_cast<int>(e.hash_value & static_cast<std::uint32_t>(m_table->size_mask));
    }

    static void move_entry(entry& to, entry& from)
    {
        std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(entry));
    }

    // The insertion of add without the growth test; the table has a blank slot.
    void insert_entry(const K& key, const V& value, std::uint32_t h)
    {
        m_table->entry_count++;
        const int index = static_cast<int>(h & static_cast<std::uint32_t>(m_table->size_mask));
        entry* natural = &mutable_entry_at(index);
        if (!natural->is_empty())
        {
            const int blank = first_blank_from((index + 1) & m_table->size_mask);
            mark_taken(blank);
            entry* blank_entry = &mutable_entry_at(blank);

            if (home_of(*natural) == index)
            {
                // The occupant heads this chain: it moves aside and the new
                // entry becomes the head.
                move_entry(*blank_entry, *natural);
                natural->next_in_chain = blank;
            }
            else
            {
                // The occupant belongs to another chain: relink its
                // predecessor to where it moves, and take its slot.
                int prev = home_of(*natural);
                while (mutable_entry_at(prev).next_in_chain != index)
                    prev = mutable_entry_at(prev).next_in_chain;
                move_entry(*blank_entry, *natural);
                mutable_entry_at(prev).next_in_chain = blank;
                natural->next_in_chain = -1;
            }
        }
        else
        {
            mark_taken(index);
            natural->next_in_chain = -1;
        }
        natural->hash_value = h;
        new (static_cast<void*>(&natural->key)) K(key);
        new (static_cast<void*>(&natural->value)) V(value);
    }

    table* m_table;
};

} // namespace swf
