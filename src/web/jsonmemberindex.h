#pragma once

#include <QString>

#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Where each member of a large object sits, by name, so that finding a member
// (and the parser's check for a repeated name) takes constant time instead of
// a scan of every name: reading an object of n members costs n steps, not n².
// A small object keeps no index; scanning a few names is faster than hashing.
class JsonMemberIndex {
public:
    // Objects with more members than this are indexed.
    static constexpr size_t SmallObject = 8;

    JsonMemberIndex() = default;
    JsonMemberIndex(const JsonMemberIndex& other);
    JsonMemberIndex& operator=(const JsonMemberIndex& other);
    JsonMemberIndex(JsonMemberIndex&&) noexcept = default;
    JsonMemberIndex& operator=(JsonMemberIndex&&) noexcept = default;

    // The position of `name` in `members`, or -1, by looking at every name.
    // Members are anything with a `name` (the tree's JsonMember): the index
    // knows names only, so it needs nothing of the tree that holds it.
    template <typename Member> static qsizetype scan(std::span<const Member> members, QStringView name)
    {
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].name == name)
                return qsizetype(i);
        }
        return -1;
    }
    // The position of `name` in `members` (the members the index was told
    // of), or -1.
    template <typename Member> qsizetype find(std::span<const Member> members, QStringView name) const
    {
        if (!m_table)
            return scan(members, name);
        size_t slot = 0;
        return probe(members, name, hashOf(name), slot);
    }
    // The same, but a name that is not there is taken as added at position
    // members.size(); the caller then puts it there.
    template <typename Member> qsizetype findOrAdd(std::span<const Member> members, QStringView name)
    {
        if (!m_table) {
            const qsizetype known = scan(members, name);
            if (known >= 0 || members.size() + 1 <= SmallObject)
                return known;
            build(std::bit_ceil((members.size() + 1) * 4));
            for (size_t i = 0; i < members.size(); ++i)
                place(entryOf(hashOf(members[i].name), i));
        }
        const std::uint32_t hash = hashOf(name);
        size_t slot = 0;
        const qsizetype known = probe(members, name, hash, slot);
        if (known < 0)
            add(slot, entryOf(hash, members.size()), members.size() + 1);
        return known;
    }
    // Room for `count` members, so that adding them to an object that has
    // none yet rebuilds nothing.
    void reserve(size_t count);

private:
    static std::uint32_t hashOf(QStringView name);
    static std::uint64_t entryOf(std::uint32_t hash, size_t position)
    {
        return std::uint64_t(hash) << 32 | std::uint64_t(position + 1);
    }
    // The position of name, or -1 with slot at the free slot where it would go.
    template <typename Member>
    qsizetype probe(std::span<const Member> members, QStringView name, std::uint32_t hash, size_t& slot) const
    {
        const std::vector<std::uint64_t>& table = *m_table;
        const size_t mask = table.size() - 1;
        for (slot = hash & mask; table[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint64_t entry = table[slot];
            const size_t position = std::uint32_t(entry) - 1;
            if ((entry >> 32) == hash && members[position].name == name)
                return qsizetype(position);
        }
        return -1;
    }
    // An empty table of slotCount slots (a power of two).
    void build(size_t slotCount);
    // Puts entry in the free slot found, growing once the table is half full
    // with `count` members.
    void add(size_t slot, std::uint64_t entry, size_t count);
    void grow(size_t slotCount);
    void place(std::uint64_t entry);

    // Open addressing with linear probing, at most half full. A slot holds a
    // member's position + 1 (0: free) in its low 32 bits and the low 32 bits
    // of its name's hash in the high ones, so that a probe compares names only
    // when their hashes agree and growing needs no name hashed again. Behind a
    // pointer, null while the object is small, so a small object pays 8 bytes.
    // 32 bits are plenty: 2^32 members would take hundreds of gigabytes.
    std::unique_ptr<std::vector<std::uint64_t>> m_table;
};
