// The configuration's small helpers: the colour prefixes, an area's
// catalogue, the banner.

#include "board/board.h"

namespace board {

const std::string_view BannerText =
    "QELT 90.07.29  File area listings for bulletin boards; free to copy and share.";

Text WrapColour(std::string_view c, textio::CallSite site) {
  Text prefix = "\x1b[0;";
  textio::AppendTo(prefix, c, site);
  textio::AppendTo(prefix, "m", site);
  return prefix;
}

Text CatalogueName(const Area& a) { return textio::Join(a.path, "FILES.BBS"); }

}  // namespace board
