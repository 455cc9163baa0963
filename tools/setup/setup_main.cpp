// talvorin-setup: the command line over notesrt::setUpDataDirectory. Reads
// passwords from a file, standard input or the terminal (never from the
// command line, where other users could see them) and prints what it made.
// docs/tools/setup.md is its manual.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "notes/identity/current_identity.h"
#include "notes/identity/data_directory_setup.h"
#include "tools/setup/filter_entries.h"

namespace {

// Turns command-line options into one set-up request, gathers the two passwords, has the data
// directory made and then adds the filter entries to its NOTES.INI. Options are parsed completely
// before any password is read, and both passwords must be in hand before anything is created. With
// --add-filters the run branches off early and only touches an existing NOTES.INI. Usage mistakes
// end with 2, failures of the work itself with 1.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char *kDefaultOrganization = "Talvorin";

constexpr const char *kUsage =
    "Usage: talvorin-setup [options] DIRECTORY\n"
    "Makes DIRECTORY a working Notes data directory: NOTES.INI, an organization\n"
    "certifier (cert.id), a server ID (server.id) and a user ID (user.id).\n"
    "\n"
    "  --organization NAME             organization, 3 to 64 characters (default Talvorin)\n"
    "  --server NAME                   server's common name (default: this host's name)\n"
    "  --user NAME                     user's common name (default: the login name)\n"
    "  --certifier-password-file FILE  the certifier's password: first line of FILE (- for standard input)\n"
    "  --user-password-file FILE       the user ID's password, likewise\n"
    "  --ask-passwords                 ask for both passwords on the terminal\n"
    "  --add-filters                   only add the bundled conversion filters to DIRECTORY's NOTES.INI\n"
    "  --help                          this text\n"
    "Without a password option an ID has no password. The server ID never has one.\n";

int usage(const char *problem) {
  if (problem != nullptr) std::cerr << "talvorin-setup: " << problem << "\n\n";
  std::cerr << kUsage;
  return kExitUsage;
}

std::string hostName() {
  char name[256] = "";
  // One byte is held back and the buffer starts zeroed, so the name stays terminated even if
  // gethostname fills all it was given.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Server";
  std::string host = name;
  // Keeps the part before the first dot: "db1.example.org" becomes "db1". Without a dot, find
  // gives npos and the whole name is returned.
  return host.substr(0, host.find('.'));
}

// The first line of file ("-": standard input), without its line end.
std::optional<std::string> passwordFromFile(const std::string &file) {
  std::string line;
  if (file == "-") {
    if (!std::getline(std::cin, line)) return std::nullopt;
  } else {
    std::ifstream in(file);
    // An empty file fails here and gives nullopt, while a file whose first line is blank gives an
    // empty string, which main accepts as no password. A last line without a line end is still
    // read.
    if (!in || !std::getline(in, line)) return std::nullopt;
  }
  // getline removes only the '\n'; a file with CRLF line ends would otherwise leave '\r' as part
  // of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Restores the terminal's echo when it goes.
class EchoOff {
 public:
  // Only ECHO is cleared, so the terminal still delivers whole lines and backspace works.
  // TCSAFLUSH also discards input typed before the switch. active_ becomes true only when both
  // calls succeed, and the destructor restores nothing otherwise.
  explicit EchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~EchoOff() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

std::optional<std::string> readHidden(const char *prompt) {
  // Opening the controlling terminal directly lets the prompt work when standard input or output
  // is redirected. Without such a terminal the result is nullopt.
  FILE *terminal = std::fopen("/dev/tty", "r+");
  if (terminal == nullptr) return std::nullopt;
  std::string line;
  {
    // The inner block makes the destructor restore the echo while the descriptor is still open; it
    // must end before the fclose below. On the early return the stream is closed first, which is
    // harmless because an inactive EchoOff does not use the descriptor.
    EchoOff echo(fileno(terminal));
    if (!echo.active()) {
      std::fclose(terminal);
      return std::nullopt;
    }
    std::fputs(prompt, terminal);
    // The stream is open for both directions, and C requires a flush between writing and reading;
    // it also makes the prompt appear before the wait.
    std::fflush(terminal);
    for (int c = std::fgetc(terminal); c != EOF && c != '\n'; c = std::fgetc(terminal)) line.push_back(static_cast<char>(c));
    // The user's Enter was not echoed, so the cursor has to be moved to the next line here.
    std::fputs("\n", terminal);
  }
  std::fclose(terminal);
  return line;
}

// Asks twice; an empty answer means no password.
std::optional<std::string> askPassword(const std::string &what) {
  const std::optional<std::string> first = readHidden(("Password for the " + what + " (empty: none): ").c_str());
  if (!first) return std::nullopt;
  // An empty answer is returned without a second prompt. It differs from nullopt, which stands for
  // no terminal or two answers that differ and makes main stop.
  if (first->empty()) return first;
  const std::optional<std::string> second = readHidden("Again: ");
  if (!second || *second != *first) {
    std::cerr << "talvorin-setup: the two passwords differ\n";
    return std::nullopt;
  }
  return first;
}

}  // namespace

int main(int argc, char **argv) {
  notesrt::DataDirectorySetup request;
  request.organization = kDefaultOrganization;
  request.serverName = hostName();
  request.userName = notesrt::loginUserName();
  std::optional<std::string> certifierFile, userFile;
  bool ask = false;
  bool addFiltersOnly = false;
  // The options that take a value, and where it goes.
  const struct {
    const char *name;
    std::function<void(const char *)> take;
  } valueOptions[] = {
      {"--organization", [&](const char *v) { request.organization = v; }},
      {"--server", [&](const char *v) { request.serverName = v; }},
      {"--user", [&](const char *v) { request.userName = v; }},
      {"--certifier-password-file", [&](const char *v) { certifierFile = v; }},
      {"--user-password-file", [&](const char *v) { userFile = v; }},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto valueOption = std::find_if(std::begin(valueOptions), std::end(valueOptions),
                                          [&](const auto &entry) { return option == entry.name; });
    // Takes effect as soon as it is reached, so later arguments are not checked.
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (option == "--ask-passwords") {
      ask = true;
    } else if (option == "--add-filters") {
      addFiltersOnly = true;
    } else if (valueOption != std::end(valueOptions)) {
      if (i + 1 >= argc) return usage((option + " needs a value").c_str());
      // The next argument is taken as it stands, even with a leading dash, which is how "-"
      // reaches the password file options. A repeated option keeps its last value.
      valueOption->take(argv[++i]);
    } else if (!option.empty() && option[0] == '-') {
      return usage(("unknown option " + option).c_str());
    } else if (request.directory.empty()) {
      request.directory = option;
    } else {
      return usage("give one directory");
    }
  }
  if (request.directory.empty()) return usage("no directory given");
  // Comes before the password checks, so password options have no effect together with
  // --add-filters.
  if (addFiltersOnly) {
    int added = 0;
    std::string problem;
    if (talvorin::setup::addBundledFilterEntries(request.directory + "/notes.ini", &added, &problem) != 0) {
      std::cerr << "talvorin-setup: " << problem << "\n";
      return kExitFailure;
    }
    std::cout << "Filter entries added: " << added << "\n";
    return 0;
  }
  if (ask && (certifierFile || userFile)) return usage("--ask-passwords and password files exclude each other");
  if (certifierFile && userFile && *certifierFile == "-" && *userFile == "-")
    return usage("only one password can come from standard input");

  // Ties each password option to its label and to the request field it fills. The loop below goes
  // in this order, so the certifier's password is asked for first. With neither a file nor
  // --ask-passwords the field is left untouched.
  struct PasswordSource {
    const std::optional<std::string> &file;
    const char *what;
    std::string *password;
  } sources[] = {{certifierFile, "certifier", &request.certifierPassword},
                 {userFile, "user ID", &request.userPassword}};
  for (const PasswordSource &source : sources) {
    std::optional<std::string> password;
    if (source.file) password = passwordFromFile(*source.file);
    else if (ask) password = askPassword(source.what);
    else continue;
    // Tests for a missing value, not an empty one: an empty password passes and leaves the ID
    // without one.
    if (!password) {
      std::cerr << "talvorin-setup: no password for the " << source.what << " could be read\n";
      return kExitFailure;
    }
    *source.password = *password;
  }

  notesrt::DataDirectoryLayout layout;
  std::string problem;
  // Must run before the filter step, which takes the path of NOTES.INI from the layout filled in
  // here.
  if (notesrt::setUpDataDirectory(request, &layout, &problem) != 0) {
    std::cerr << "talvorin-setup: " << problem << "\n";
    return kExitFailure;
  }
  int filterEntries = 0;
  // A failure here ends with 1 although the set-up above has already succeeded; what it made is
  // not removed.
  if (talvorin::setup::addBundledFilterEntries(layout.notesIni, &filterEntries, &problem) != 0) {
    std::cerr << "talvorin-setup: " << problem << "\n";
    return kExitFailure;
  }
  // Reports only whether each password is set, never its text.
  std::cout << "Data directory:  " << layout.directory << "\n"
            << "NOTES.INI:       " << layout.notesIni << "\n"
            << "Certifier ID:    " << layout.certifierId << "  " << layout.certifierName
            << (request.certifierPassword.empty() ? "  (no password)" : "  (password set)") << "\n"
            << "Server ID:       " << layout.serverId << "  " << layout.serverName << "  (ServerName)\n"
            << "User ID:         " << layout.userId << "  " << layout.userName
            << (request.userPassword.empty() ? "  (no password)" : "  (password set)") << "\n"
            << "Use it with:     NOTES_DATA=" << layout.directory << "\n";
  return 0;
}
