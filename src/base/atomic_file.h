#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltor::base {

// Replaces a file as a whole or not at all: the data goes to a new file beside the target and
// is renamed over it only after every byte was written and flushed. Until Commit the old file is
// untouched, and a writer that is destroyed without Commit removes its temporary file, so a
// failed or interrupted write never leaves a half-written save, list or image behind.
//
// The user's file system stays as the user made it: a symbolic link stays a link and the file it
// points to is replaced (in that file's folder); a target that is not a regular file (a device
// such as /dev/null, a FIFO) is opened and written in place, never replaced; the new file keeps
// the old one's permission bits, and a file its owner may not write is refused. Temporary files
// carry the writing process's id, so those of a run that was killed are cleared by the next
// write of the same file.
class AtomicFileWriter {
 public:
  // Creates the temporary file; throws FileError when the folder is not writable or the target
  // may not be written.
  explicit AtomicFileWriter(std::filesystem::path target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Throws FileError on a failed write (disk full, say); the target stays as it was.
  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Overwrites bytes already written (a header finished after the body), then goes on at the end.
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  // Flushes, closes and renames over the target (keeping an existing target's permissions).
  void Commit();
  // For what a transfer read but could not verify (a save or dump with a verify error, one cut
  // short): a file already at the target may be the user's good copy and is never replaced by a
  // doubtful one, so the data goes beside it, to FailedCopyPath of the target. With nothing
  // there (or a device or FIFO, written in place) the target itself is written, as Commit does.
  // Answers the file that now holds the data.
  std::filesystem::path CommitUnverified();

  const std::filesystem::path& Target() const { return target_; }

 private:
  void Discard() noexcept;

  std::filesystem::path target_;  // as named by the caller (for messages)
  std::filesystem::path real_;    // the file that is replaced: links followed
  std::filesystem::path temp_;    // empty when writing in place
  std::FILE* file_ = nullptr;
};

// Where a doubtful copy of `target` goes: beside it, "NAME (failed).EXT" ("good (failed).sav",
// "dump (failed).gb"), so that its type stays the same for the file dialogs and emulators.
std::filesystem::path FailedCopyPath(const std::filesystem::path& target);

// Removes from `folder` the temporary files of any target there that runs no longer alive left
// behind (killed in the middle of a write); those of live runs, and other files, stay.
void ClearLeftoverTemps(const std::filesystem::path& folder);

// The whole file in one go.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The file a path names once its symbolic links are followed (at most 40 of them, as the kernel
// does); a dangling link gives the path it points to. Relative link texts count from the link's
// own folder.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

}  // namespace veltor::base
