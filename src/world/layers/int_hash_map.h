// An open-addressing table from 32-bit integer keys to pointers, in Robin
// Hood order: a power-of-two slot array, a hash of 0 marking an empty slot.
// Entries are told apart by their hash alone (the hash is a bijection of
// the key's low 31 bits), so look-ups compare one word per probe.
#pragma once

#include <cstdint>
#include <vector>

inline int32_t Hash_IntKey(int32_t key)
{
    const uint32_t h = 1u - static_cast<uint32_t>(key) * 1640531535u;
    return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

template <typename T>
class IntHashMap {
public:
    explicit IntHashMap(int32_t capacity = 8) { Allocate(capacity); }

    int32_t Capacity() const { return m_capacity; }
    int32_t Count() const { return m_count; }

    T* Find(int32_t key) const
    {
        const int32_t slot = Slot(key);
        return slot < 0 ? nullptr : m_slots[static_cast<size_t>(slot)].value;
    }

    void Insert(int32_t key, T* value)
    {
        if (m_count > m_growAt || (m_longestProbe > 16 && m_count > m_secondAt)) Grow();
        ++m_count;
        Place(Entry{value, key, Hash(key)});
    }

    void Remove(int32_t key)
    {
        int32_t slot = Slot(key);
        if (slot < 0) return;
        const int32_t mask = m_capacity - 1;
        for (;;) {
            const int32_t next = (slot + 1) & mask;
            Entry& n = m_slots[static_cast<size_t>(next)];
            if (n.hash == 0 || ((next - (n.hash & mask)) & mask) == 0) break;
            m_slots[static_cast<size_t>(slot)] = n;
            slot = next;
        }
        m_slots[static_cast<size_t>(slot)] = Entry{};
        --m_count;
    }

    // Empties the table, keeping its capacity.
    void Clear() { Allocate(m_capacity); }

    template <typename F>
    void ForEach(F f) const
    {
        for (const Entry& e : m_slots)
            if (e.hash != 0) f(e.key, e.value);
    }

private:
    struct Entry {
        T* value = nullptr;
        int32_t key = 0;
        int32_t hash = 0;
    };

    static int32_t Hash(int32_t key)
    {
        const int32_t h = Hash_IntKey(key);
        return h != 0 ? h : 1;  // 0 marks an empty slot
    }

    void Allocate(int32_t capacity)
    {
        m_capacity = capacity;
        m_slots.assign(static_cast<size_t>(capacity), Entry{});
        m_count = 0;
        m_longestProbe = 0;
        m_growAt = static_cast<int32_t>(capacity * 0.6);
        m_secondAt = static_cast<int32_t>(capacity * 0.4);
    }

    int32_t Slot(int32_t key) const
    {
        const int32_t hash = Hash(key);
        const int32_t mask = m_capacity - 1;
        int32_t slot = hash & mask;
        for (int32_t probe = 0;; ++probe) {
            const Entry& e = m_slots[static_cast<size_t>(slot)];
            if (e.hash == 0) return -1;
            if (e.hash == hash && e.key == key) return slot;
            if (probe > ((m_capacity + slot - (e.hash & mask)) & mask)) return -1;
            slot = (slot + 1) & mask;
        }
    }

    void Place(Entry entry)
    {
        const int32_t mask = m_capacity - 1;
        int32_t slot = entry.hash & mask;
        for (int32_t probe = 0;; ++probe) {
            Entry& e = m_slots[static_cast<size_t>(slot)];
            if (e.hash == 0) {
                e = entry;
                if (probe > m_longestProbe) m_longestProbe = probe;
                return;
            }
            if (e.hash == entry.hash && e.key == entry.key) {
                e.value = entry.value;
                --m_count;
                return;
            }
            const int32_t resident = (m_capacity + slot - (e.hash & mask)) & mask;
            if (resident < probe) {
                std::swap(e, entry);
                if (probe > m_longestProbe) m_longestProbe = probe;
                probe = resident;
            }
            slot = (slot + 1) & mask;
        }
    }

    void Grow()
    {
        std::vector<Entry> old;
        old.swap(m_slots);
        const int32_t count = m_count;
        Allocate(m_capacity * 2);
        for (const Entry& e : old)
            if (e.hash != 0) Place(e);
        m_count = count;
    }

    std::vector<Entry> m_slots;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_growAt = 0;
    int32_t m_secondAt = 0;
    int32_t m_longestProbe = 0;
};
