// talvohst: the worker process of the function package. It holds no logic of
// its own: the package's exported CHILDPROCSTART decides from the command line
// whether this run serves a REXX process's calls or one rich-text conversion.
// An exit code holds one byte here: a result above 255 (a filter's status)
// ends the process with 255, never with a code that reads as success.
#include <cstdint>

extern "C" uint16_t CHILDPROCSTART(int argc, char **argv);

int main(int argc, char **argv) {
  const uint16_t code = CHILDPROCSTART(argc, argv);
  return code > 255 ? 255 : code;
}
