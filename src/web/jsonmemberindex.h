#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct JsonMember;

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
    static qsizetype scan(std::span<const JsonMember> members, QStringView name);
    // The position of `name` in `members` (the members the index was told
    // of), or -1.
    qsizetype find(std::span<const JsonMember> members, QStringView name) const;
    // The same, but a name that is not there is taken as added at position
    // members.size(); the caller then puts it there.
    qsizetype findOrAdd(std::span<const JsonMember> members, QStringView name);
    // Room for `count` members, so that adding them to an object that has
    // none yet rebuilds nothing.
    void reserve(size_t count);

private:
    void build(std::span<const JsonMember> members, size_t slotCount);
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
