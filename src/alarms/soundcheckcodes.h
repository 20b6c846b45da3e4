#pragma once

// The exit codes of rigmonitor-soundcheck, read by AlarmSound.
namespace SoundCheckCodes {

// The sound loaded: the backend works.
inline constexpr int Loaded = 0;
// The backend answered that it cannot play this file (the reason on stdout).
inline constexpr int Unplayable = 1;
// No answer within the check's time (a file on a stalled network mount): the
// file could not be checked now, which says nothing about the file or the backend.
inline constexpr int TimedOut = 3;

// How long the check waits for the backend.
inline constexpr int DefaultTimeoutMs = 8000;

} // namespace SoundCheckCodes
