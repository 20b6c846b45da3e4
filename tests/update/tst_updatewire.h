#pragma once

#include <QObject>

// The update command, the response head, the request line and the rig's
// result line.
class UpdateWireTest : public QObject {
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void responseHead_data();
    void responseHead();
    void requestedName_data();
    void requestedName();
    void parseResult_data();
    void parseResult();
};
