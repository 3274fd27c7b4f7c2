// WorldFile: the one file the program reads a world from or writes one to,
// open only during a load or a save. Every operation leaves its failure
// pending (file_error.h); while a code is pending, further reads and writes
// do nothing.
#pragma once

#include <string>
#include <string_view>

#include "files/byte_stream.h"
#include "files/text_reader.h"

namespace quorvin {

// Opens WorldFile for reading on `name` (read-only: the file is not changed),
// in a turn shared with other loads (save_turns.h): a save of the file that
// is under way finishes first. A backup of that world which a save left
// behind is named to the user (backup_files.h).
void OpenForReading(std::string_view name);
// Opens WorldFile for saving the world under `name` in a save session of its
// own, so that the old world or the new one is whole at every moment and the
// file stays what it was (world_save.h says how).
void OpenForSaving(std::string_view name);
// Writes out the buffer and closes WorldFile. A save is committed: what it
// wrote is made durable, a temporary file then takes the old file's place,
// and a backup of the old contents is removed. Closing ends the file's turn.
void CloseWorldFile();
// Gives up an open WorldFile, as the program is about to end: it is closed,
// and a save is abandoned, its temporary file removed (the target stays as
// it was). Returns the backup of an in-place save that did not finish, which
// holds the old world and is kept; empty when there is none.
std::string AbandonWorldFile();
bool WorldFileOpen();

// The open WorldFile as a source of bytes for a TextReader, read straight
// from the host's files; a failed read gives -1 with its errno. Asked whether a CR
// lies ahead, it reads on and then puts the file's offset back, a failed read
// again giving -1. Every 64 KiB read it lets the platform take in input
// (ServeInput), so that a long load stays responsive. Gives no byte once a
// file error is pending.
ByteSource& WorldFileSource();

// Writes through the 128-byte buffer; written out when full and at the close.
void WriteText(std::string_view text);
// The open WorldFile as a sink of bytes: WriteText.
ByteSink& WorldFileSink();

// WorldFile closed and a save under way abandoned (a leftover temporary
// file removed). Part of ResetWorldFileState.
void ResetTextFileState();

}  // namespace quorvin
