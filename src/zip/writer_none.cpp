// The zip writer of a qelt built without libarchive: it writes no archive.
// The configuration reader refuses AVAILZIP and AVAILNEWZIP in such a build,
// so no run gets this far.

#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip.h"

namespace zip {

bool Available() { return false; }

std::string Archive(const std::vector<Member>&, std::int64_t, textio::CallSite site) {
  textio::Fail(textio::err::kDeviceIoError, site);
}

}  // namespace zip
