// Holds the variable-pool link the worker's variable requests go through. The
// relay installs itself here when the worker starts; unit tests install an
// in-memory pool. Serving the requests is left to the installed link.
#include "package/core/variable_pool_link.h"

namespace talvorin {

namespace {
VariablePoolLink *installedLink = nullptr;
}  // namespace

void setVariablePoolLink(VariablePoolLink *link) { installedLink = link; }

VariablePoolLink *variablePoolLink() { return installedLink; }

}  // namespace talvorin
