// The persisted key/value store of ints and floats. Writes are visible at once; flush makes them
// durable by rewriting the whole file beside itself, syncing and renaming it over the old one.
// A damaged file never stops the game: readable entries are kept, the rest read as defaults,
// and the damaged file is set aside beside the new one with a warning on standard error; one that
// cannot be set aside, or read, is never saved over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng::store {

// The private copies played on when the profile cannot be owned are folders named so under the
// temporary folder (see TemporaryFolder).
inline constexpr const char* kCopyFolderPrefix = "mirajion-copy";

// Where the store lives: $XDG_DATA_HOME/mirajion/profile (or ~/.local/share/...), or a path
// given by the program. Opening happens on first use.
void setPath(const std::string& path);
std::string defaultPath();
// The file in use: the path given, else the default.
std::string path();

int getInt(const std::string& key, int defaultValue);
float getFloat(const std::string& key, float defaultValue);
void setInt(const std::string& key, int value);
void setFloat(const std::string& key, float value);
// Returns false when the file could not be written (said once on standard error; the values
// stay in memory and the next flush tries again).
bool flush();
// The same durable write without waiting for the disk, for saves made during play: the bytes of
// this moment go to the store's writer thread. Writes happen in the order asked for, at most ten
// a second (a snapshot not yet begun gives way to a newer one), and close() (or the end of the
// program) writes what is still waiting. A failed write is said and retried as flush's.
void flushLater();
// Waits for the writer thread to finish; false when its last write failed.
bool waitForWrites();
// For tests that stand for a slow disk: called on the writing thread before every file write.
void setWriteHookForTests(void (*hook)());

// Why this run's progress is not kept in the profile, once the store is open (kNone while it
// is): each said once on standard error when the store opens, and shown to the player.
enum class NotKept {
  kNone,
  kUnusable,        // not a regular file, or a loop of links: refused, nothing saved
  kUnreadable,      // a file that cannot be read: never saved over, nothing saved
  kInUse,           // another program owns it: played on a private copy
  kUnlocked,        // its lock cannot be taken: played on a private copy
  kDamagedInPlace,  // damaged and it could not be set aside: never saved over, nothing saved
};
NotKept notKept();
// The error (an errno value) of a save that failed, taken once for each cause until a save
// works again; 0 when there is nothing new. Safe while the writer thread saves.
int takeSaveFailure();

// Starts the profile over: what the writer thread still holds is written, the file is given the
// name PATH.reset-N (the first N free, nothing copied), and the store is emptied (every key reads
// its default) and saved so. True with the file's new name in `aside` (empty when there was no
// file yet); false with the reason in `why`, the store and its file as they were, when this run
// does not own the profile (another program's, played on a copy, or refused) or the file could
// not be set aside.
bool resetAside(std::string& aside, std::string& why);

bool contains(const std::string& key);
std::vector<std::string> keys();
// Writes what the writer thread still holds, then forgets the open store; the next use opens
// the file again.
void close();

// --- the file's bytes, for tools and tests that read or write a store without opening it
struct Entry {
  std::string key;
  bool isFloat = false;
  int i = 0;
  float f = 0;
};
// What a store file holds: the entries that read, in file order (a later line for the same key
// wins), and the first line that did not read (0 when all of it reads).
// A file longer than the limit is read only as far as its last whole line within it, and of
// that, the entries whose file (as formatFile writes it) stays within the limit.
struct FileContents {
  std::vector<Entry> entries;
  int firstBadLine = 0;
  bool tooLarge = false;
};
// The most of a profile that is read: beyond it, a file is set aside as a damaged one.
inline constexpr size_t kMaxFileBytes = size_t{1} << 20;
FileContents parseFile(std::string_view bytes, size_t limit = kMaxFileBytes);
// The file flush writes for these entries.
std::string formatFile(const std::vector<Entry>& entries);

// --- other small files the program keeps (its settings), read and written as safely as the
// store's own
enum class ReadResult { Absent, Read, NotAFile, Failed };
// Reads at most `limit` + 1 bytes of the file at `path` (links followed; a longer file is cut
// there), without opening anything that is not a regular file. Absent when there is no file;
// NotAFile and Failed with the reason in `why`.
ReadResult readFile(const std::string& path, size_t limit, std::string& bytes, std::string& why);
// Replaces the file at `path` with `bytes`: beside itself, synced and renamed over it, its folder
// made first when `makeFolder` says. False with the step that failed and the reason in `why`
// ("rename: Permission denied"), or what is at the path when it is no regular file.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& why,
                 bool makeFolder = true);
// Gives the file at `path` (links followed) the name PATH.WHY-N (PATH.damaged-N by default), the
// first N free, without copying a byte; with `keep` it keeps its own name too where the folder
// allows a file two names, so that it is there until it is replaced. The new name, or empty with
// errno set when the file could not be set aside.
std::string setAside(const std::string& path, bool keep, std::string_view why = "damaged");

}  // namespace eng::store
