// The walk to the node file along a way of directories and symbolic links, by descriptors: each
// part of the way is opened from the directory before it, and a link, to a directory or to the
// file, is followed only where it stands in a directory that only the walk's user may write.
#pragma once

#include <limits.h>

#include "host/linux/node_dir.h"

/// Walks `path`, the way from the directory `start` to the node file, and opens the file at its
/// end as openInDirectory does, in any case of its name. `links` were followed to reach `start`;
/// `path` is rewritten as links are followed.
InDirectory walkTo(int start, char (&path)[PATH_MAX], int links, const Walk& walk);

/// Follows the link `name` that stands in `dir` to the node file, as walkTo walks.
InDirectory openThroughLink(int dir, const char* name, const Walk& walk);
