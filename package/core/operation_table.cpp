// The table itself. Keep the rows in byte order of the names: a unit test
// checks the order, and findOperation relies on it.
#include "package/core/operation_table.h"

#include <cstring>

#include "package/admin/registration_operations.h"
#include "package/admin/utility_operations.h"
#include "package/core/session.h"
#include "package/databases/database_operations.h"
#include "package/databases/fulltext_operations.h"
#include "package/databases/search_operations.h"
#include "package/documents/document_operations.h"
#include "package/richtext/stem_operations.h"
#include "package/richtext/file_operations.h"
#include "package/richtext/text_operations.h"
#include "package/timedate/timedate_operations.h"

namespace talvorin {

namespace {

// Rows ascend as strcmp sees them: digits sort before letters, and a name sorts before a longer
// one that starts with it. So TIMEDATE2TEXT comes before TIMEDATEADJUST, and TEXT2TIMEDATE before
// TEXT2TIMEDATEPAIR. A misplaced row would still show up in operationTable() but could be missed
// by findOperation.
constexpr OperationEntry kOperations[] = {
    {"ATTACHMENT2FILE", opAttachment2File},
    {"DATABASEACLGET", opDatabaseACLGet},
    {"DATABASEACLSET", opDatabaseACLSet},
    {"DATABASECLOSE", opDatabaseClose},
    {"DATABASECOMPACT", opDatabaseCompact},
    {"DATABASECOPY", opDatabaseCopy},
    {"DATABASECOPYACL", opDatabaseCopyACL},
    {"DATABASECREATE", opDatabaseCreate},
    {"DATABASEDELETE", opDatabaseDelete},
    {"DATABASEDELETIONS", opDatabaseDeletions},
    {"DATABASEFIND", opDatabaseFind},
    {"DATABASEFTINDEX", opDatabaseFTIndex},
    {"DATABASEFTINDEXDELETE", opDatabaseFTIndexDelete},
    {"DATABASEFTINDEXTIME", opDatabaseFTIndexTime},
    {"DATABASEFTSEARCH", opDatabaseFTSearch},
    {"DATABASEINFOSET", opDatabaseInfoSet},
    {"DATABASELOCATEBYREPLICAID", opDatabaseLocateByReplicaId},
    {"DATABASEOPEN", opDatabaseOpen},
    {"DATABASEREPLICAINFOSET", opDatabaseReplicaInfoSet},
    {"DATABASESEARCH", opDatabaseSearch},
    {"DATABASESEARCHBYUNID", opDatabaseSearchByUnid},
    {"DATABASESEARCHBYVIEW", opDatabaseSearchByView},
    {"DATABASEVIEW", opDatabaseView},
    {"DNAMEABBREV", opDNameAbbrev},
    {"DNAMEEXPAND", opDNameExpand},
    {"DOCDELETE", opDocDelete},
    {"DOCREAD", opDocRead},
    {"DOCWRITE", opDocWrite},
    {"ENVIRONMENTVARIABLEGET", opEnvironmentVariableGet},
    {"ENVIRONMENTVARIABLESET", opEnvironmentVariableSet},
    {"FILE2RICHTEXT", opFile2RichText},
    {"INTLSETTINGSGET", opIntlSettingsGet},
    {"NETPATHCONSTRUCT", opNetPathConstruct},
    {"NETPATHPARSE", opNetPathParse},
    {"NOTESINIT", opNotesInit},
    {"NOTESTERM", opNotesTerm},
    {"OSCURRENTTIMEZONE", opOSCurrentTimeZone},
    {"OSLOADSTRING", opOSLoadString},
    {"REGNEWCERTIFIER", opRegNewCertifier},
    {"REGNEWSERVER", opRegNewServer},
    {"REGNEWWORKSTATION", opRegNewWorkstation},
    {"REMOTECONSOLE", opRemoteConsole},
    {"RICHTEXT2ASCII", opRichText2ASCII},
    {"RICHTEXT2FILE", opRichText2File},
    {"RICHTEXT2STEM", opRichText2Stem},
    {"RXVERSION", opRxVersion},
    {"SLEEP", opSleep},
    {"SOUNDEX", opSoundex},
    {"STEM2RICHTEXT", opStem2RichText},
    {"TEXT2ASCII", opText2ASCII},
    {"TEXT2RICHTEXT", opText2RichText},
    {"TEXT2TIMEDATE", opText2TimeDate},
    {"TEXT2TIMEDATEPAIR", opText2TimeDatePair},
    {"TIMEDATE2TEXT", opTimeDate2Text},
    {"TIMEDATEADJUST", opTimeDateAdjust},
    {"TIMEDATECOMPARE", opTimeDateCompare},
    {"TIMEDATECREATE", opTimeDateCreate},
    {"TIMEDATEDIFFERENCE", opTimeDateDifference},
    {"TIMEDATEEXTRACT", opTimeDateExtract},
    {"TIMEDATEGET", opTimeDateGet},
    {"TIMEDATEINCREMENT", opTimeDateIncrement},
    {"TIMEDATEPAIR2TEXT", opTimeDatePair2Text},
    {"USERINFO", opUserInfo},
};

}  // namespace

// The span points at the constant array itself, which has static storage, so callers may keep it
// for the life of the program.
std::span<const OperationEntry> operationTable() { return kOperations; }

// The comparison is case-sensitive and reads up to a NUL, so the caller must pass a terminated
// name already in upper case: "docread" finds nothing.
OperationHandler findOperation(const char *upperCaseName) {
  size_t low = 0;
  // The name, if present, lies in [low, high); high itself is never read. With the 63 rows here, a
  // search for SLEEP looks at INTLSETTINGSGET (row 31) first, then at SOUNDEX (row 47), and closes
  // in from there.
  size_t high = std::size(kOperations);
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = std::strcmp(upperCaseName, kOperations[middle].name);
    if (order == 0) return kOperations[middle].handler;
    // Each branch drops the middle row, so the range shrinks on every pass. Setting low to middle
    // instead would loop forever once a single row is left.
    if (order < 0) high = middle;
    else low = middle + 1;
  }
  // The range is empty, so no row has this name; callers must test for nullptr before calling the
  // handler.
  return nullptr;
}

}  // namespace talvorin
