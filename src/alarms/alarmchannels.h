#pragma once

struct AlarmNotice;

// Where notices leave the rules. The program passes nullptr for a channel it
// has not got (no window: no presenter), and notices for it are dropped; the
// run log has them either way. The push sink is PushChannel.

// The popup and the sound. present() is called only when the notice's
// showPopup or playSound is set.
class AlarmPresenter {
public:
    virtual ~AlarmPresenter() = default;
    virtual void present(const AlarmNotice& notice) = 0;
};

// The push channel (a message to the operator's phone): first, content,
// remark and time of the notice.
class PushSink {
public:
    virtual ~PushSink() = default;
    virtual void push(const AlarmNotice& notice) = 0;
};
