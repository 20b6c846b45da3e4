#pragma once

#include <QString>

// The binding as the phone lookup answers it; held while the monitor runs
// (the start-up association) and rebuilt at every start.
struct PushBinding {
    // The lookup's "code" values (docs/push-service.md).
    static constexpr char16_t CodeNotBound = u'0';
    static constexpr char16_t CodeBound = u'1';

    QString code; // one digit; empty when the reply had none
    QString email;
    QString weChat;
    QString openId; // where messages go; empty: none are sent

    bool bound() const { return code == QChar(CodeBound); }
    bool notBound() const { return code == QChar(CodeNotBound); }
    bool associated() const { return bound() && !openId.isEmpty(); }
};
