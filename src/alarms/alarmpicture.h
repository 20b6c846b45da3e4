#pragma once

// The picture an alarm popup shows beside its text: what kind of news it is.
enum class AlarmPicture {
    Warning, // something went wrong: a red shield with a cross
    Ok,      // something is well again: a green shield with a tick
    Info,    // for the operator's information: a blue disc with an "i"
};
