#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the link reads from rigs and hands on: a leaf, so that the wire
// format, the rig records and the link's threads can all include it.

// Number of one connection inside the link service; never reused while the
// program runs. 0 means "no connection".
using ConnectionId = std::uint64_t;

// One item "%key:value!" of a record: key, value.
using RecordItem = QPair<QString, QString>;

// The fields a status line can carry.
namespace StatusField {
enum Index : std::uint8_t {
    Miner,
    Speed,
    Shares,
    Rejected,
    Newtime,
    Delay,
    Gpu,
    Coin,
    Card,
    Code,
    Pcid,
    Version,
    Count
};
} // namespace StatusField

// The status fields of one line, as views into it: valid while the line is.
struct LineFields {
    std::array<std::string_view, StatusField::Count> values;
    std::uint16_t present = 0; // one bit per field

    bool has(StatusField::Index field) const { return present & (1u << field); }
    bool empty() const { return present == 0; }
    bool full() const { return present == (1u << StatusField::Count) - 1; }
    // The first value of each field counts.
    void setOnce(StatusField::Index field, std::string_view value);
    // Takes the fields of `other` that this lacks.
    void addMissing(const LineFields& other);
};

// What a rig reported in the lines of one batch, later lines winning: a field
// is present only when its tag was present and closed by ">". The values stay
// as the rig sent them (UTF-8), so that the link merges a fast rig's lines
// into reused buffers and the registry decodes only values that changed.
class StatusReport {
public:
    void merge(const LineFields& line);
    void merge(const StatusReport& later) { merge(later.fields()); }
    // A value as text (tests and simulations build reports this way).
    void set(StatusField::Index field, QStringView value);

    bool has(StatusField::Index field) const { return m_present & (1u << field); }
    std::string_view raw(StatusField::Index field) const { return m_values[field]; }
    // Decoded: invalid UTF-8 becomes replacement characters.
    std::optional<QString> value(StatusField::Index field) const;
    LineFields fields() const;
    // True when no tag and no identity was read.
    bool isEmpty() const { return m_present == 0; }
    // Bytes the values hold (the link counts what it keeps for a batch).
    std::size_t bytes() const;

private:
    std::array<std::string, StatusField::Count> m_values;
    std::uint16_t m_present = 0;
};

// What the link thread hands to the GUI thread.
struct LinkEvent {
    enum class Kind {
        Connected,    // peerIp set
        Status,       // status set
        Config,       // config set (items of a configuration record)
        Disconnected, // text says why when the monitor closed it
    };
    Kind kind = Kind::Status;
    ConnectionId connection = 0;
    QString peerIp;
    StatusReport status;
    QList<RecordItem> config;
    QString text;
};

using LinkBatch = std::vector<LinkEvent>;

Q_DECLARE_METATYPE(LinkBatch)
