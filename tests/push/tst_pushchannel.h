#pragma once

#include <QObject>

// The push channel against the loopback push service: association, the
// messages as the service receives them, the token, the daily cap and
// replies that are bad or never come.
class PushChannelTest : public QObject {
    Q_OBJECT
private slots:
    void association_data();
    void association();
    void pushStaysOffUntilAnAssociationSucceeds();
    void templateMessage_data();
    void templateMessage();
    void tokenReusedAndRenewed();
    void renewedTokenRefusedToo();
    void noticesWaitInOrder();
    void dailyCapUntilMidnight();
    void serviceCount_data();
    void serviceCount();
    void hostileHostCannotSpendTheDay();
    void gatheredAndShared();
    void badReplies_data();
    void badReplies();
};
