// Finding and opening the node file on a Linux file system, by descriptors from the current
// directory, so that no name that is looked at can be swapped before it is opened. The open in
// one directory is here; the walk along a way of directories and links is node_walk's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "host/file.h"
#include "host/node_reader.h"

/// Opens `name` in the current directory for writing into `fd` (never 0, 1 or 2), under the one
/// name that it has there in any case of its letters, creating it when there is none. Only a
/// regular file is opened. A symbolic link, there or on the way its target leads, is followed
/// only where it stands in a directory that only this user may write; where others may, the
/// file must have one name, is created only in that directory, and a new one that root makes
/// gets the directory's owner and group, and group write when the directory grants it, before
/// it has its name where the file system makes unnamed files.
FileFailure openNodeForWriting(const char* name, int& fd);

/// Opens `name` in `directory` for reading only into `fd` (-1 unless it is opened), found as
/// openNodeForWriting finds it in the current directory, but never creating it: each part of
/// `directory` too is a link followed only where that rule follows one, and only a regular file
/// is opened, after it is looked at.
NodeOpened openNodeForReading(const char* directory, const char* name, int& fd);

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
