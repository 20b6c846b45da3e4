#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// How one download on the update port ended.
enum class DownloadOutcome {
    Verified,   // the rig stored the file and reported the same SHA-256
    Unverified, // every byte went out; the rig reported no hash (an older agent)
    Refused,    // the rig said no (reason set): damaged on the way, cannot store it
    Mismatch,   // the rig stored a file with another SHA-256
    Broken,     // the connection ended before the rig took every byte
    Stalled,    // the rig took nothing for the stall time
    NoResult,   // every byte went out and the rig said nothing for the result time
    ReadError,  // the monitor's copy of the file could not be read
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Broken;
    QString reason{};     // the rig's words, for Refused
    std::uint64_t sent{}; // bytes of the file handed to the connection
};

// How long the update port waits for a rig, at each step of one download.
struct UpdateTimeouts {
    std::chrono::milliseconds request{10'000}; // from connecting to a complete request
    std::chrono::milliseconds stall{30'000};   // without a byte taken, while sending
    std::chrono::milliseconds result{30'000};  // from the last byte to the rig's result line
};
