#pragma once

// What an alarm is about.
enum class AlarmKind {
    Online,       // a rig connected
    Offline,      // a rig's connection closed
    Silent,       // a rig sent nothing for three minutes (the service's silence check)
    LongOffline,  // a rig has stayed offline for three minutes
    Temperature,  // a GPU hotter than 告警温度
    Hashrate,     // a GPU slower than Z和X算力 / E算力
    MonitorFault, // no rig online any more: the monitor's own network may be down
};

// The popup's picture: red shield with a white cross, green shield with a
// tick, blue disc with an i.
enum class AlarmPicture { Warning, Ok, Info };

AlarmPicture pictureOf(AlarmKind kind);
