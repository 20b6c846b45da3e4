#include "alarms/alarmkind.h"

AlarmPicture pictureOf(AlarmKind kind)
{
    // Only good news is green; everything the operator has to act on is red.
    return kind == AlarmKind::Online ? AlarmPicture::Ok : AlarmPicture::Warning;
}
