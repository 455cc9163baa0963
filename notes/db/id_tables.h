// ID tables: sorted sets of NOTEIDs handed to callers as memory handles
// (memory.h), made by the runtime and read with IDScan, IDEntries and
// IDIsPresent. The block layout is private to id_tables.cpp.
#pragma once

#include <vector>

#include "notes/api/database.h"

namespace notesrt::db {

// A new table holding ids (sorted here); throws ERR_MEMORY, ERR_TOO_MANY_HANDLES.
DHANDLE makeIdTable(const std::vector<NOTEID> &ids);

}  // namespace notesrt::db
