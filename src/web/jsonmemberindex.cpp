#include "web/jsonmemberindex.h"

#include "web/jsontree.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace {

// Seeded per process, so a text cannot be made of names that all collide.
std::uint32_t hashOf(QStringView name)
{
    return std::uint32_t(qHash(name, QHashSeed::globalSeed()));
}

std::uint64_t entryOf(std::uint32_t hash, size_t position)
{
    return std::uint64_t(hash) << 32 | std::uint64_t(position + 1);
}

} // namespace

qsizetype JsonMemberIndex::scan(std::span<const JsonMember> members, QStringView name)
{
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == name)
            return qsizetype(i);
    }
    return -1;
}

JsonMemberIndex::JsonMemberIndex(const JsonMemberIndex& other)
    : m_table(other.m_table ? std::make_unique<std::vector<std::uint64_t>>(*other.m_table) : nullptr)
{}

JsonMemberIndex& JsonMemberIndex::operator=(const JsonMemberIndex& other)
{
    if (this != &other)
        m_table = other.m_table ? std::make_unique<std::vector<std::uint64_t>>(*other.m_table) : nullptr;
    return *this;
}

qsizetype JsonMemberIndex::find(std::span<const JsonMember> members, QStringView name) const
{
    if (!m_table)
        return scan(members, name);
    const std::vector<std::uint64_t>& table = *m_table;
    const std::uint32_t hash = hashOf(name);
    const size_t mask = table.size() - 1;
    for (size_t slot = hash & mask; table[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint64_t entry = table[slot];
        const size_t position = std::uint32_t(entry) - 1;
        if ((entry >> 32) == hash && members[position].name == name)
            return qsizetype(position);
    }
    return -1;
}

qsizetype JsonMemberIndex::findOrAdd(std::span<const JsonMember> members, QStringView name)
{
    if (!m_table) {
        const qsizetype known = scan(members, name);
        if (known >= 0 || members.size() + 1 <= SmallObject)
            return known;
        build(members, std::bit_ceil((members.size() + 1) * 4));
    }
    std::vector<std::uint64_t>& table = *m_table;
    const std::uint32_t hash = hashOf(name);
    const size_t mask = table.size() - 1;
    size_t slot = hash & mask;
    for (; table[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint64_t entry = table[slot];
        const size_t position = std::uint32_t(entry) - 1;
        if ((entry >> 32) == hash && members[position].name == name)
            return qsizetype(position);
    }
    table[slot] = entryOf(hash, members.size());
    if ((members.size() + 1) * 2 > table.size())
        grow(table.size() * 2);
    return -1;
}

void JsonMemberIndex::reserve(size_t count)
{
    if (count > SmallObject && !m_table)
        build({}, std::bit_ceil(count * 2));
}

void JsonMemberIndex::build(std::span<const JsonMember> members, size_t slotCount)
{
    m_table =
        std::make_unique<std::vector<std::uint64_t>>(std::max(slotCount, std::bit_ceil(members.size() * 4)));
    for (size_t i = 0; i < members.size(); ++i)
        place(entryOf(hashOf(members[i].name), i));
}

void JsonMemberIndex::grow(size_t slotCount)
{
    std::vector<std::uint64_t> old(slotCount);
    m_table->swap(old);
    for (const std::uint64_t entry : old) {
        if (entry != 0)
            place(entry);
    }
}

void JsonMemberIndex::place(std::uint64_t entry)
{
    std::vector<std::uint64_t>& table = *m_table;
    const size_t mask = table.size() - 1;
    size_t slot = (entry >> 32) & mask;
    while (table[slot] != 0)
        slot = (slot + 1) & mask;
    table[slot] = entry;
}
