// talvohst: the worker process of the function package. It holds no logic of
// its own: the package's exported CHILDPROCSTART decides from the command line
// whether this run serves a REXX process's calls or one rich-text conversion.
#include <cstdint>

extern "C" uint16_t CHILDPROCSTART(int argc, char **argv);

int main(int argc, char **argv) { return CHILDPROCSTART(argc, argv) & 0xFFFF; }
