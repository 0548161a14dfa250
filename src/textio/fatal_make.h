#pragma once
// Private to textio: a fatal error report built without raising it, for the
// closing of the channels, which reports a failure and goes on.

#include "textio/textio.h"

namespace textio::internal {

// The report that Fail(number) raises from the same call site.
FatalError MakeFatal(int number, const CallSite& site);
// The same, about `subject` unless an ErrorSubject names what failed.
FatalError MakeFatal(int number, const CallSite& site, std::string_view subject);

}  // namespace textio::internal
