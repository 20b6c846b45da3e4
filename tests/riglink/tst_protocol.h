#pragma once

#include <QObject>

// The wire format: status tags, record items, line kinds, commands, framing.
class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void statusTags_data();
    void statusTags();
    void recordItems_data();
    void recordItems();
    void lineStarts_data();
    void lineStarts();
    void mergeLaterWins();

    void commandsRoundTrip();
    void unsendableRecordsRefused_data();
    void unsendableRecordsRefused();

    void framer_data();
    void framer();
    void framerLimit_data();
    void framerLimit();
    void framerMemoryStaysBounded();
};
