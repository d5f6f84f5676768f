// The open of the node file in one directory, held open by descriptor: the name found in any
// case of its letters, only a regular file opened, a link never followed but only reported, and
// root's new file the board's before it is named where others may write the directory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "host/file.h"
#include "host/node_reader.h"

// How the walk opens the node file: for whom, and whether to write it (creating it when absent)
// or only to read it.
struct Walk {
  uid_t user;
  bool write;
};

// What an open of the node file in one directory came to: the file on `fd`, a failure, or a
// link that only the walk may follow; and the name it tried, as that directory has it.
struct InDirectory {
  FileFailure failure = kFileOk;
  NodeFound found = NodeFound::kFailed;  // with a failure: what stands in the file's place
  int fd = -1;
  bool link = false;  // `name` is a link in a directory that only the user may write
  char name[256];     // only ever read after it is written
};

/// True when someone other than `user` may change what `directory` holds: it has another owner,
/// or its group or everyone may write it. There a name may have been made to lead elsewhere.
bool othersMayWrite(const struct stat& directory, uid_t user);

/// Opens the one file in the directory `dir` whose name is `name` in any case of its letters,
/// or, for writing, creates `name` when there is none, as `walk` says, into `in`, never through a
/// link: `in.link` says that the name is one, which only the walk (node_walk.h) may follow.
/// `names`, when not -1, is `dir` open for reading its names; else only the name as it is and in
/// upper case are tried. `in` is filled in place: a copy of its name would cost every run.
void openInDirectory(int dir, int names, const char* name, const Walk& walk, InDirectory& in);
