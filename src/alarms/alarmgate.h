#pragma once

struct AlarmConfig;

// Whether a notice pops up and sounds. With 任务栏告警 on, the popup and the
// sound wait for a minimised window (the tray counts as minimised): an
// operator looking at the window sees the table and the run log already.
struct AlarmGate {
    struct Decision {
        bool popup = false;
        bool sound = false;
        bool any() const { return popup || sound; }
    };
    static Decision decide(const AlarmConfig& config, bool windowMinimised);
};
