// ZEPHLINK, the package's one external function. It runs in the REXX process
// and only hands the call to the relay; everything else happens in the worker.
#include "package/core/rexx_saa.h"
#include "package/relay/caller_side.h"

namespace {

constexpr talvorin::relay::RelayNames kRelayNames = {
    "TALVORIN\\Main",
    "TALVORIN\\Get_Set",
    "TALVORIN",
    "TALVOHST.EXE",
};

}  // namespace

extern "C" __attribute__((visibility("default"))) APIRET APIENTRY ZEPHLINK(PCSZ /*name*/, ULONG argc, PRXSTRING argv,
                                                                          PCSZ /*queue*/, PRXSTRING returned) {
  return talvorin::relay::relayCall(kRelayNames, static_cast<uint32_t>(argc), argv, returned) & 0xFFFF;
}
