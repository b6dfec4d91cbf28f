// Files written whole under the names a user gives, as the usual command-line tools write them:
// a regular file (or one not yet made) is written under a temporary name beside it and renamed into
// place when complete, so a failure leaves what was there before; a symbolic link is followed to
// the file it names, which is replaced while the link stays; a file that is not a regular one (a
// device, a FIFO, a terminal) is written straight through; "-" is standard output. Temporaries carry
// the pid of their owner, so that a later writer removes those of a process that has died, and a
// signal handler removes the live ones when the program is stopped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace duz {

struct WriteResult {
  bool ok = true;
  std::string message;  // what went wrong, naming the file and the system's reason (UTF-8)
  int error = 0;        // the system's errno behind the failure; 0 when the system gave none
};

// How a write reaches the file a name names.
struct Target {
  enum class Kind : std::uint8_t {
    replace,          // a regular file, or none yet: a temporary beside `file` takes its place
    through,          // an existing file of another kind (a device, a FIFO, a terminal): written straight
    standard_output,  // the name "-"
  };
  Kind kind = Kind::replace;
  // replace: the file to replace or make, every symbolic link on the way followed; through: the
  // name as given.
  std::filesystem::path file;
  int error = 0;  // non-zero (an errno) when the name cannot be written at all, a folder for one
};
Target target_of(const std::filesystem::path& name);

// The name as messages show it: "standard output" for "-".
std::string shown_name(const std::filesystem::path& name);

class OutputFile;

// A file made under a temporary name beside the file `name` names (after its symbolic links), with
// the permissions of any other new file: ".NAME.<pid>.XXXXXX.tmp", or ".NAME.partK.<pid>.XXXXXX.tmp"
// for part K of several temporaries a file is assembled from. Making one removes the temporaries
// of NAME and of its parts left by processes that no longer run. Unless put_in_place succeeds, the
// temporary is removed when this goes away (and by the handler of remove_temporaries_on_signals),
// so a failed writer leaves whatever was under the final name before.
//
// A name that target_of does not call `replace` (a device, a FIFO, "-") is refused as "not a
// regular file": a writer that needs a file of its own to build (the database) cannot write there.
class TempFileBeside {
 public:
  // keep_open: the descriptor of the new file stays open for take_descriptor (a writer of it then
  // opens it no second time).
  explicit TempFileBeside(const std::filesystem::path& name, int part = -1, bool keep_open = false);
  // The same for a name whose target_of is known already.
  TempFileBeside(const std::filesystem::path& name, const Target& target, int part, bool keep_open);
  ~TempFileBeside();
  TempFileBeside(const TempFileBeside&) = delete;
  TempFileBeside& operator=(const TempFileBeside&) = delete;

  bool ok() const { return error_.empty(); }
  // What went wrong, naming the file as given and the system's reason (UTF-8).
  const std::string& error() const { return error_; }
  // The failure as a result, with the errno that caused it (0 when none did).
  WriteResult failure() const { return {false, error_, errno_}; }
  const std::filesystem::path& temp_name() const { return temp_; }
  // The temporary's open descriptor, written from its start, for the caller to close (-1 unless
  // made with keep_open, or when taken already).
  int take_descriptor();
  // Renames the temporary to the final name. No fsync: a write the system refuses (a full disk)
  // shows in write or close, and waiting for the disk would add seconds to a full sample for
  // protection against a crash of the whole machine only.
  void put_in_place();
  // Records a failure of the writer (errno err) in the same form as this class's own.
  void fail(int err);

 private:
  friend WriteResult put_in_place_together(std::span<OutputFile* const>, const std::filesystem::path&);
  // What the temporary name holds.
  enum class Holds : std::uint8_t {
    new_file,  // the new file, not yet placed
    old_file,  // the file that was under the final name, exchanged for the new one
    nothing,   // the new file was renamed into place
  };
  // Puts the new file under the final name so that undo_swap can bring back what was there: by an
  // exchange where a file was, else by a rename.
  void swap_in();
  void undo_swap();

  std::filesystem::path name_;   // as given, for messages
  std::filesystem::path final_;  // symbolic links followed
  std::filesystem::path temp_;
  Holds holds_ = Holds::new_file;
  bool made_ = false;  // swap_in renamed the new file to a final name that did not exist
  int slot_ = -1;  // in the table of the signal handler
  int fd_ = -1;    // kept open until taken
  std::string error_;
  int errno_ = 0;
};

// A file written whole under a name as target_of decides: through a TempFileBeside, straight to
// the file, or to standard output. Nothing replaces the old file before commit().
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const;
  const std::string& error() const;
  WriteResult failure() const;
  // Writes all of bytes; a failure is kept and later writes are dropped.
  void write(std::string_view bytes);
  void fail(int err);
  // Ends the writing: closes the file, where a failure of the system may show.
  void finish();
  // finish(), then the temporary takes the final name.
  WriteResult commit();

 private:
  friend WriteResult put_in_place_together(std::span<OutputFile* const>, const std::filesystem::path&);
  std::filesystem::path name_;
  Target target_;
  std::optional<TempFileBeside> temp_;
  int fd_ = -1;
  std::string error_;
  int errno_ = 0;
};

// Finishes every file and puts them in place in one step: afterwards either all the new files or
// all the old ones are under the final names, never some of each (a name that is written through
// or to standard output has nothing to put back). While placing, an exclusive lock on
// `.duzavuru.lock` in `folder` (made when missing and left there) keeps two writers of the same
// folder from mixing their sets; a stopping signal waits until the set is placed.
WriteResult put_in_place_together(std::span<OutputFile* const> files, const std::filesystem::path& folder);
inline WriteResult put_in_place_together(OutputFile& first, OutputFile& second, const std::filesystem::path& folder) {
  OutputFile* const files[] = {&first, &second};
  return put_in_place_together(files, folder);
}

// Writes `bytes` as `file`, through an OutputFile.
WriteResult write_whole_file(const std::filesystem::path& file, std::string_view bytes);

// Handlers for SIGTERM and SIGINT (where not ignored) that remove every live temporary, say so in
// one line on standard error ("PROGRAM: stopped by SIGTERM, temporary files removed") and end the
// program with status 128 + the signal's number.
void remove_temporaries_on_signals(std::string_view program);

}  // namespace duz
