// Recording: a run that writes its input as an autoplay file, which replays it exactly headless.
#pragma once
#include <string>

#include "autoplay.h"
#include "frame.h"
#include "platform.h"

namespace vk {

// Opens the recording `path` (written as given in its dump line, opened relative to the start
// directory) and writes its start-up lines: the seed, the game's folder, the editor, the save it
// starts from. `live`: the input comes from the window's devices on the virtual clock; else from
// the autoplay file. False, with the reason, when the file cannot be written.
bool startrecording(const std::string &path, const runoptions &o, bool live, std::string &error);

bool recording();                                   // this run is recorded
bool recordinglive();                               // ... from the devices of a window
bool recordinputcomes();                            // a live recording's console may still give input

// The machine ran an input command (press, release, type): it is written down with its time (the
// millisecond it was due; the machine runs it in its first millisecond from then). A press of Esc
// ends the recording there, with its dump (in the editor only an Esc that leaves it); where the
// game asks Esc to be held to quit, the hold's end does (recordedtime).
void recordedcommand(const autoplaycommand &c);

// The machine's clock moved on and the commands of the millisecond ran: an Esc held as long as the
// game asks to quit ends the recording now, with its dump, and the program. A replay runs that
// dump at the same point of the same millisecond, so it writes the same state.
void recordedtime();

// A device's input (press, release, type; from any thread), run by the machine at its next millisecond.
void recordinput(const autoplaycommand &c);

// The window was closed: the recording ends at the next millisecond.
void recordstop();

// Writes the dump of the state now and its line, and closes the recording; the first call only.
void finishrecording();
void resetrecorder();                               // not recording; the file closed

// The window's picture and devices on the machine's virtual clock, paced to the real one.
extern const backend recordbackend;

}  // namespace vk
