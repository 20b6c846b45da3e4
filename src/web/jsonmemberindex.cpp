/*
 * Keeps the hash table behind member lookup: entries go into the first free slot from their hash,
 * and the table doubles before it gets more than half full, which keeps probes short and lets them
 * end.
 */
#include "web/jsonmemberindex.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

// Seeded per process, so a text cannot be made of names that all collide.
std::uint32_t JsonMemberIndex::hashOf(QStringView name)
{
    return std::uint32_t(qHash(name, QHashSeed::globalSeed()));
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

void JsonMemberIndex::add(size_t slot, std::uint64_t entry, size_t count)
{
    // slot must come from a probe of this same table. The 17th member in 32 slots makes it 64.
    std::vector<std::uint64_t>& table = *m_table;
    table[slot] = entry;
    if (count * 2 > table.size())
        grow(table.size() * 2);
}

void JsonMemberIndex::reserve(size_t count)
{
    // The table starts empty, so members already present would not be found.
    if (count > SmallObject && !m_table)
        build(std::bit_ceil(count * 2));
}

void JsonMemberIndex::build(size_t slotCount)
{
    m_table = std::make_unique<std::vector<std::uint64_t>>(slotCount);
}

void JsonMemberIndex::grow(size_t slotCount)
{
    std::vector<std::uint64_t> old(slotCount);
    // After the swap m_table is the larger, zeroed table and old holds the entries.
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
