#include "alarms/alarmkind.h"

AlarmPicture pictureOf(AlarmKind kind)
{
    // Good news is green; a rig that merely went quiet (its figures are stale,
    // it may still be mining) is blue; everything else needs the operator: red.
    switch (kind) {
    case AlarmKind::Online:
        return AlarmPicture::Ok;
    case AlarmKind::Silent:
        return AlarmPicture::Info;
    default:
        return AlarmPicture::Warning;
    }
}
