/*
 * Gathers status fields in two forms: LineFields holds views and keeps a field's first value,
 * while StatusReport owns its bytes and lets later lines overwrite. In both, the presence bit
 * tells whether a field was sent, so an empty value can still be present.
 */
#include "riglink/linkevent.h"

void LineFields::setOnce(StatusField::Index field, std::string_view value)
{
    if (has(field))
        return;
    values[field] = value;
    present |= std::uint16_t(1u << field);
}

void LineFields::addMissing(const LineFields& other)
{
    for (std::uint8_t field = 0; field < StatusField::Count; ++field) {
        if (other.has(StatusField::Index(field)))
            setOnce(StatusField::Index(field), other.values[field]);
    }
}

void StatusReport::merge(const LineFields& line)
{
    // A field the line lacks keeps its value from earlier lines.
    for (std::uint8_t field = 0; field < StatusField::Count; ++field) {
        if (line.has(StatusField::Index(field)))
            m_values[field].assign(line.values[field]); // keeps the buffer's capacity
    }
    m_present |= line.present;
}

std::size_t StatusReport::bytes() const
{
    std::size_t total = 0;
    for (const std::string& value : m_values)
        total += value.size();
    return total;
}

void StatusReport::set(StatusField::Index field, QStringView value)
{
    m_values[field] = value.toUtf8().toStdString();
    m_present |= std::uint16_t(1u << field);
}

std::optional<QString> StatusReport::value(StatusField::Index field) const
{
    if (!has(field))
        return std::nullopt;
    const std::string& bytes = m_values[field];
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The views point into this report's strings: use them before the report is changed or destroyed,
// and check has() first, since absent fields are copied as empty views.
LineFields StatusReport::fields() const
{
    LineFields fields;
    fields.present = m_present;
    for (std::uint8_t field = 0; field < StatusField::Count; ++field)
        fields.values[field] = m_values[field];
    return fields;
}
