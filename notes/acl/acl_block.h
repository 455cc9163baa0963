// The ACL as a memory handle (memory.h), the form acl.h hands to callers: a
// marked block holding the role names and the entries, written whole after
// every change and read back whole before every call. The layout is private
// to acl_block.cpp; callers free the block with OSMemFree like any other.
#pragma once

#include "notes/acl/acl_model.h"

namespace notesrt::acl {

// A new block holding acl; throws StoreError (ERR_MEMORY, ERR_TOO_MANY_HANDLES).
DHANDLE newAclBlock(const Acl &acl);
// The ACL a block holds; throws StoreError ERR_ACL_BAD_HANDLE for a handle
// that is no ACL (bad, freed, another kind of block, damaged contents).
Acl readAclBlock(DHANDLE handle);
// The same ACL, read from the last block parsed while the block's bytes are
// still the ones parsed: the result is exactly readAclBlock's, without a new
// parse for callers that read one block many times (a role name per slot).
// Valid until the next call here; callers hold the runtime's lock.
const Acl &readAclBlockCached(DHANDLE handle);
// Replaces what the block holds, growing it when needed; throws StoreError
// (ERR_ACL_BAD_HANDLE, ERR_MEMORY, ERR_HANDLE_LOCKED when the caller holds the
// block locked and it must grow). The block is unchanged on failure.
void writeAclBlock(DHANDLE handle, const Acl &acl);

}  // namespace notesrt::acl
