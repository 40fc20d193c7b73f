#pragma once

#include <string>

// Pause points inside the writes of the kill tests' writer, so that a kill lands in the middle
// of a write instead of wherever a random delay happens to fall. When an armed point is reached
// the writer prints "paused <generation> <where>" and blocks until the test kills it.
namespace write_pauses {

// Where a settings save can be stopped: half of the new box written to its temporary file, the
// whole of it written but not yet flushed, flushed but not yet renamed over the box, or renamed
// but the folder not yet flushed.
enum class BoxStage { halfWritten, beforeFlush, beforeRename, beforeFolderFlush };

// Parses "half-written", "before-flush", "before-rename", "before-folder-flush"; false when the
// text names no stage.
bool parseBoxStage(const std::string& text, BoxStage* stage);

// The generation being saved now, for the "paused" line.
void setGeneration(int gen);

// Stops the next settings save at `stage`.
void armBox(BoxStage stage);

// Hooks the database's file writes; from now on counts them, and stops at the `write`-th write
// (1-based) after the call. Zero only counts.
void armDatabase(int write);
// Database file writes counted since the last call.
int takeDatabaseWrites();

}  // namespace write_pauses
