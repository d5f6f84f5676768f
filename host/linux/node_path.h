// Finding and opening the node file on a Linux file system, by descriptors from the current
// directory, so that no name that is looked at can be swapped before it is opened: the open in
// one directory is node_dir's, the walk along a way of directories and links node_walk's.
#pragma once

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
