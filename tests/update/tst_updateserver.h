#pragma once

#include "update/updatefile.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

// The update port on the link thread, driven by loopback clients that play
// the rig.
class UpdateServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void servedDownload_data();
    void servedDownload();
    void refusedWithoutAByte_data();
    void refusedWithoutAByte();
    void secondConnectionWhileServing();
    void connectionOutlivesItsTurn();
    void endTurnCutsOffQuietly();
    void endedDownloadOfAClosedTurnStaysQuiet_data();
    void endedDownloadOfAClosedTurnStaysQuiet();
    void slowReaderStalls();
    void readerHangsUpMidway();
    void rigClosesWithTheFileUnread();
    void portInUse_data();
    void portInUse();
    void stopFreesThePortAtOnce();
    void nothingIsInherited();
    void refusalNotesAreCapped();

private:
    QTemporaryDir m_dir;
    QByteArray m_plainBytes;
    std::shared_ptr<const UpdateFile> m_plain;   // agent_new.exe, a little over three chunks
    std::shared_ptr<const UpdateFile> m_chinese; // 矿工程序.exe
    std::shared_ptr<const UpdateFile> m_small;   // fits in the sockets' buffers
    std::shared_ptr<const UpdateFile> m_big;     // far more than the sockets' buffers hold
};
