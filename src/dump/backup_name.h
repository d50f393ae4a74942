// The names of the backups a repair keeps: "<file>.<stamp>.bak" and "<file>.<stamp>-N.bak", where
// the stamp is the local time of the run as YYYYMMDD-hhmmss. tovak-dump reads such a file as
// what <file> was, and the repair mends only the board's own files, never a backup.
#ifndef TOVAK_DUMP_BACKUP_NAME_H_
#define TOVAK_DUMP_BACKUP_NAME_H_

#include <string>

namespace tovak::dump {

// The file `path` was kept from ("GENERAL.DAT" for "GENERAL.DAT.20261214-021900-2.bak", in any
// letter case of ".bak"), or `path` itself when it is named as no backup.
std::string OriginalName(const std::string& path);

// Whether `path` is named as a backup.
inline bool IsBackupName(const std::string& path) { return OriginalName(path) != path; }

// The suffix of a backup name after its original (".20261214-021900-2.bak"); empty for none.
std::string BackupSuffix(const std::string& path);

// For a base's backup `dat_path` read with the texts of `text_path`: the line that says which
// texts those are ("FILE: a repair's backup of X, read with its .BIN backup Y" or "..., read with
// the live Y: no .BIN backup of the same stamp"); empty for any other file.
std::string BackupReadLine(const std::string& dat_path, const std::string& text_path);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_BACKUP_NAME_H_
