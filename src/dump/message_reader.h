// Reads the messages of a message base (<db>.DAT with the texts in <db>.BIN beside it) or of a
// spool file (SPOOL.NET, VALIDATE.0: each header followed by its text) one at a time, in file
// order, through block reads: memory stays a few blocks whatever the size of the files.
#ifndef TOVAK_DUMP_MESSAGE_READER_H_
#define TOVAK_DUMP_MESSAGE_READER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "dump/block_reader.h"
#include "platform/status.h"

namespace tovak::dump {

enum class FileKind { kBase, kSpool };

// A base is named by its .DAT (in any letter case); any other name is read as a spool file.
FileKind KindOfName(const std::string& path);

// The .BIN read with the base whose .DAT is `dat_path`: the one beside it, or for a repair's
// backup of a .DAT ("GENERAL.DAT.<stamp>.bak") the .BIN backup of the same stamp where there is
// one, else the live .BIN.
std::string TextFileOf(const std::string& dat_path);

struct Message {
  int64_t number = 0;  // 1-based: the record number in the .DAT, the entry number in a spool
  MessageHeaderRecord header;
  int32_t text_length = 0;   // the header's TextLength
  int64_t text_at = 0;       // 0-based position of the text in text_path(); -1 for none
  bool text_inside = false;  // whether all of the text lies inside the file
};

// What is left at the end of a file that is not a whole header: a torn record of a .DAT, or the
// cut-short header of a spool entry.
struct TornHeader {
  int64_t number = 0;  // the message it would have been; 0 when the file ends cleanly
  int64_t at = 0;      // its position in the file
  int64_t bytes = 0;   // how many of its 582 bytes are there
};

class MessageReader {
 public:
  MessageReader() = default;
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // Opens a base (`path` names the .DAT; a missing .BIN reads as empty) or a spool file. A failure
  // (the file missing, a directory, or refused) is the open's, said of the file it failed on. A
  // reader opens one file once.
  platform::Status Open(const std::string& path);

  FileKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // Where the texts are: the .BIN of a base, the spool file itself.
  const std::string& text_path() const { return text_path_; }
  bool text_file_exists() const { return text_file_exists_; }
  int64_t text_file_size() const { return text_reader().size(); }
  int64_t file_size() const { return headers_.size(); }

  // The next whole header, in file order. False at the end of the file, after a spool entry whose
  // header cannot start an entry (a negative text length or a text offset below 1: its end cannot
  // be known), and on a read error (status() set).
  bool Next(Message* m);
  // After Next has answered false: a header cut short at the end of the file, if any.
  const TornHeader& torn_header() const { return torn_; }
  // After Next has answered false on a spool: the bytes behind the last entry that could not be
  // read as entries because its header cannot start one.
  int64_t unreadable_bytes() const { return unreadable_; }

  // Passes the message's text to `piece` in order, a block at most at a time. False when the text
  // does not lie inside the file, or on a read error (status() set).
  bool ReadText(const Message& m, const std::function<void(std::string_view)>& piece);

  // Reads the file itself (the .DAT, or the spool) at `at`, as the spool unit's walks ask: a
  // failed read, and a read cut short inside the length measured at the open (the file was cut
  // since), is kept as status(), as Next's are.
  platform::Status ReadAt(int64_t at, char* out, size_t n, size_t* got);

  // Whether a call has failed: a file call, or a read that found a text cut short since the open,
  // which is no failure of the system (its status() is then a success that names the step).
  bool failed() const { return !status_.step().empty(); }
  // The file call that failed, with its step ("open", "read") and file.
  const platform::Status& status() const { return status_; }
  // The line for an operator about that failure: "<file>: no such file", "<file>: is a directory,
  // not a message base or spool file", "<file>: cannot be opened for reading: <cause>",
  // "<file>: read error at byte N: <cause>". Empty while nothing has failed.
  std::string FailureLine() const;

 private:
  const BlockReader& text_reader() const { return kind_ == FileKind::kBase ? texts_ : headers_; }
  BlockReader& text_reader() { return kind_ == FileKind::kBase ? texts_ : headers_; }
  platform::Status OpenFailed(platform::Status failed);
  bool ReadFailed(platform::Status failed, int64_t at);

  FileKind kind_ = FileKind::kBase;
  std::string path_;
  std::string text_path_;
  bool text_file_exists_ = false;
  BlockReader headers_;  // the .DAT, or the spool file
  BlockReader texts_;    // the .BIN of a base
  int64_t next_at_ = 0;  // where the next header starts
  int64_t next_number_ = 1;
  bool done_ = false;
  TornHeader torn_;
  int64_t unreadable_ = 0;
  std::vector<char> text_buffer_;
  platform::Status status_;
  int64_t failed_at_ = -1;  // 0-based position of a failed read
  bool folder_ = false;     // the open failed on a directory
};

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_MESSAGE_READER_H_
