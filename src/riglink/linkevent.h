#pragma once

#include "riglink/rigrecord.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

// One status line, parsed. A field is set only when its tag was present and
// closed by ">".
struct StatusReport {
    std::optional<QString> miner, speed, Shares, Rejected, newtime, delay, GPU, coin;
    std::optional<QString> card; // <KH:A|N>
    std::optional<QString> code; // <code:...>
    std::optional<QString> pcid; // identity part {%pcid:...!%version:...!}
    std::optional<QString> version;

    // Later values win; used to merge several reports of one rig in a batch.
    void mergeFrom(const StatusReport& later);
    // True when no tag and no identity was read.
    bool isEmpty() const;
};

using RecordItem = QPair<QString, QString>;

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
