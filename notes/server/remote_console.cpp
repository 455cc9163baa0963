// The server console: NSFRemoteConsole of console.h. A table of the commands
// the local server answers (words, their shortest abbreviations, the answer
// and its help line); every other server is refused with ERR_SERVER_NOT_LOCAL.
// The answers read NOTES.INI and the data directory; they change nothing.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "notes/api/console.h"
#include "notes/api/environment.h"
#include "notes/api/memory.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/names/distinguished_name.h"
#include "notes/server/local_server.h"

namespace {

namespace fs = std::filesystem;

// Database files SHOW DIRECTORY lists (suffixes compared without regard to case).
constexpr const char *kDatabaseSuffixes[] = {".nsf", ".ntf"};

std::string dataDirectory() {
  char path[MAXPATH];
  return OSGetDataDirectory(path) == NOERROR ? std::string(path) : std::string();
}

// A variable that is not set gives "", so SHOW SERVER prints its label with nothing after it.
std::string iniValue(const char *name) {
  char value[MAXENVVALUE + 1];
  return OSGetEnvironmentString(name, value, sizeof value) ? std::string(value) : std::string();
}

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as
// they are.
std::string lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// localtime_r fills the caller's own tm, so console calls on several threads do not share the
// static buffer of localtime.
std::string localTimeText(time_t when) {
  tm local{};
  localtime_r(&when, &local);
  char text[64];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
  return text;
}

// Fills label up to column 20: "Server name:" has 12 characters and gets 8 spaces. A label of 20
// or more still gets one space, so it never runs into its value.
std::string padded(const std::string &label) { return label + std::string(label.size() < 20 ? 20 - label.size() : 1, ' '); }

// The database files under the data directory, relative paths sorted; links
// are not followed, so the walk stays inside the directory.
struct DatabaseFile {
  std::string path;
  uintmax_t size;
  time_t modified;
};

// Walks the tree with the error_code forms of the filesystem calls, so an unreadable entry
// shortens the list instead of failing the command.
std::vector<DatabaseFile> databaseFiles(const std::string &directory) {
  std::vector<DatabaseFile> files;
  std::error_code error;
  fs::recursive_directory_iterator walk(directory, fs::directory_options::skip_permission_denied, error);
  // A directory that cannot be opened sets error at once and gives an empty list. An error during
  // the walk ends it, and the files found so far are still returned.
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::directory_entry &entry = *walk;
    std::error_code ignored;
    // is_regular_file looks through a link to its target, so a link to a database would pass it;
    // the second test is what keeps links out.
    if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
    const std::string name = lower(entry.path().filename().string());
    const bool database = std::any_of(std::begin(kDatabaseSuffixes), std::end(kDatabaseSuffixes), [&](const char *suffix) {
      const size_t length = std::strlen(suffix);
      // The name must be longer than the suffix: a file called just ".nsf" is not listed.
      return name.size() > length && name.compare(name.size() - length, length, suffix) == 0;
    });
    if (!database) continue;
    struct stat info{};
    // The file may have gone since the walk saw it; it is then left out rather than shown with a
    // size of zero.
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    files.push_back({fs::relative(entry.path(), directory, ignored).string(), static_cast<uintmax_t>(info.st_size),
                     info.st_mtime});
  }
  // The walk yields entries in no defined order. The comparison is by bytes, so upper-case names
  // come before lower-case ones.
  std::sort(files.begin(), files.end(), [](const DatabaseFile &a, const DatabaseFile &b) { return a.path < b.path; });
  return files;
}

// The database count comes from a full walk of the data directory on each call, so the answer
// takes longer as the tree grows.
std::string showServer() {
  const std::string name = notesrt::localServerName();
  const std::string directory = dataDirectory();
  const int16_t zone = OSCurrentTimeZone();
  std::string text = "TALVORIN Notes runtime, server console\n";
  text += padded("Server name:") + notesrt::abbreviatedName(name) + "\n";
  text += padded("Canonical name:") + notesrt::canonicalName(name) + "\n";
  text += padded("Server ID file:") + iniValue("ServerKeyFileName") + "\n";
  text += padded("Data directory:") + directory + "\n";
  text += padded("Databases:") + std::to_string(databaseFiles(directory).size()) + "\n";
  text += padded("Current time:") + localTimeText(time(nullptr)) + "\n";
  text += padded("Time zone:") + std::to_string(zone) +
          (OSCurrentDSTObserved() ? ", daylight saving time observed" : ", no daylight saving time") + "\n";
  return text;
}

std::string showDirectory() {
  const std::string directory = dataDirectory();
  const std::vector<DatabaseFile> files = databaseFiles(directory);
  std::string text = "Databases in " + directory + "\n";
  for (const DatabaseFile &file : files) {
    std::string size = std::to_string(file.size);
    // Right-aligns sizes in 12 columns: a 5-digit size gets 7 spaces in front. Longer numbers are
    // kept whole and push the line out.
    if (size.size() < 12) size.insert(0, 12 - size.size(), ' ');
    text += "  " + padded(file.path) + size + " bytes  " + localTimeText(file.modified) + "\n";
  }
  text += std::to_string(files.size()) + (files.size() == 1 ? " database\n" : " databases\n");
  return text;
}

std::string showTime() { return "Current time: " + localTimeText(time(nullptr)) + "\n"; }

// Declared ahead because kCommands stores its address while its body walks kCommands.
std::string help();

// One row drives both findCommand and HELP, so a command added to the table is recognised and
// listed without further code.
struct ConsoleCommand {
  const char *words[2];     // upper case; the second nullptr for a one-word command
  size_t shortest[2];       // shortest abbreviation of each word
  std::string (*answer)();
  const char *description;  // the HELP line
};

// The first matching row wins. The second words of the SHOW rows begin with different letters, so
// no abbreviation fits two of them; a new row such as one starting with S needs a minimum long
// enough to keep it apart from SERVER. "SH TI" is the shortest form of SHOW TIME.
constexpr ConsoleCommand kCommands[] = {
    {{"HELP", nullptr}, {1, 0}, help, "Lists the commands of this console"},
    {{"SHOW", "DIRECTORY"}, {2, 3}, showDirectory, "Lists the databases of the data directory"},
    {{"SHOW", "SERVER"}, {2, 3}, showServer, "Shows the server's name, data directory and time"},
    {{"SHOW", "TIME"}, {2, 2}, showTime, "Shows the server's date and time"},
};

std::string help() {
  std::string text = "Commands of this console (words may be abbreviated):\n";
  for (const ConsoleCommand &command : kCommands) {
    std::string words = command.words[0];
    if (command.words[1] != nullptr) words += std::string(" ") + command.words[1];
    text += "  " + padded(words) + command.description + "\n";
  }
  return text;
}

// True when given is a prefix of word and long enough. Against DIRECTORY with a minimum of 3,
// "DIR" matches, while "DI" is too short and "DIX" differs. Case is not handled here: answer has
// already raised the input to upper case.
bool wordMatches(const std::string &given, const char *word, size_t shortest) {
  return given.size() >= shortest && given.size() <= std::strlen(word) && std::strncmp(word, given.c_str(), given.size()) == 0;
}

const ConsoleCommand *findCommand(const std::vector<std::string> &words) {
  for (const ConsoleCommand &command : kCommands) {
    const size_t count = command.words[1] == nullptr ? 1 : 2;
    // The number of words must agree exactly, so "SHOW" alone and "HELP SHOW" both find nothing.
    if (words.size() != count) continue;
    bool matches = true;
    for (size_t i = 0; i < count && matches; ++i) matches = wordMatches(words[i], command.words[i], command.shortest[i]);
    if (matches) return &command;
  }
  return nullptr;
}

// Matching works on an upper-case copy; the caller's own spelling is kept for the message about an
// unknown command.
std::string answer(const char *command) {
  std::vector<std::string> words;
  const std::string text = upper(command);
  for (size_t at = text.find_first_not_of(" \t"); at != std::string::npos; at = text.find_first_not_of(" \t", at)) {
    // The last word has no blank after it, and min turns npos into the text's length. In "show
    // time" the words are found at 0 to 4 and at 6 to 10.
    const size_t end = std::min(text.find_first_of(" \t", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  if (words.empty()) return "No command given. Type HELP for the commands of this console.\n";
  if (const ConsoleCommand *found = findCommand(words)) return found->answer();
  std::string given = command;
  // Cannot be npos: words was not empty, so command holds at least one character that is no blank.
  // Only the outer blanks are trimmed; those between words are shown as typed.
  const size_t first = given.find_first_not_of(" \t");
  given = given.substr(first, given.find_last_not_of(" \t") - first + 1);
  return "Unknown command: " + given + ". Type HELP for the commands of this console.\n";
}

}  // namespace

NOTESAPI STATUS NSFRemoteConsole(const char *serverName, const char *command, DHANDLE *retResponse) {
  // Cleared before any check, so every failure return leaves the caller with NULLHANDLE and
  // nothing to free.
  if (retResponse != nullptr) *retResponse = NULLHANDLE;
  if (command == nullptr || retResponse == nullptr) return ERR_BAD_PARAMETER;
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  try {
    // A null name is treated as "", which means the local server. The test comes before answer, so
    // a command for another server is not run at all.
    if (!notesrt::isLocalServer(serverName ? serverName : "")) return ERR_CONSOLE_NOT_LOCAL;
    const std::string text = answer(command);
    DHANDLE handle = NULLHANDLE;
    // One byte more than the text, for the terminating null that the copy below includes.
    if (STATUS status = OSMemAlloc(0, static_cast<DWORD>(text.size() + 1), &handle)) return status;
    char *bytes = static_cast<char *>(OSLock(handle));
    if (bytes == nullptr) {
      // The block is not yet the caller's at this point, so it must be freed here. Only after the
      // copy and the unlock is the handle passed out, and the caller then owns it.
      OSMemFree(handle);
      return ERR_MEMORY;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    OSUnlock(handle);
    *retResponse = handle;
    return NOERROR;
  } catch (...) {
    // Keeps C++ exceptions from crossing the C interface; whatever was thrown while building the
    // answer is reported as ERR_MEMORY.
    return ERR_MEMORY;
  }
}
