/*
 * Turns a rig's state into its display text, and the code word of a status report into a state.
 */
#include "riglink/rigrecord.h"

#include "riglink/linktexts.h"

QString rigStateText(RigState state)
{
    switch (state) {
    case RigState::Online:
        return LinkTexts::StateOnline;
    case RigState::WaitingData:
        return LinkTexts::StateWaitingData;
    case RigState::Mining:
        return QString();
    case RigState::Starting:
        return LinkTexts::StateStarting;
    case RigState::WaitingStart:
        return LinkTexts::StateWaitingStart;
    case RigState::Stopped:
        return LinkTexts::StateStopped;
    case RigState::Disconnected:
        return LinkTexts::StateDisconnected;
    }
    // The switch has no default, so compilers can warn about a state without a text; only a value
    // outside the enumeration gets here.
    return QString();
}

RigState rigStateFromCode(QAnyStringView code)
{
    if (code.isEmpty())
        return RigState::Mining;
    if (code == u"zzqd")
        return RigState::Starting;
    if (code == u"ddqd")
        return RigState::WaitingStart;
    if (code == u"yjtzwk")
        return RigState::Stopped;
    if (code == u"dklj")
        return RigState::Disconnected;
    return RigState::WaitingData; // ddsj, and words this monitor does not know
}

// Keep these words in step with rigStateFromCode: "ddsj" and an unknown "abc" both become
// WaitingData there, and only this check tells them apart.
bool isRigStateCode(QAnyStringView code)
{
    return code.isEmpty() || code == u"zzqd" || code == u"ddqd" || code == u"yjtzwk" || code == u"ddsj" ||
           code == u"dklj";
}
