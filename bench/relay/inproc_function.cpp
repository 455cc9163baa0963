// Baseline of the relay benchmark: an external function that does in the REXX
// process what RXVERSION does in the worker: set one variable to "1.2" and
// return "0". Registered as INPROC from library BENCHINPROC.
#define INCL_RXSHV
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstring>

extern "C" APIRET APIENTRY INPROC(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc < 1) return 40;
  SHVBLOCK request{};
  request.shvcode = RXSHV_SYSET;
  request.shvname = argv[0];
  request.shvnamelen = argv[0].strlength;
  static char version[] = "1.2";
  request.shvvalue.strptr = version;
  request.shvvalue.strlength = 3;
  request.shvvaluelen = 3;
  RexxVariablePool(&request);
  std::strcpy(result->strptr, "0");
  result->strlength = 1;
  return 0;
}
