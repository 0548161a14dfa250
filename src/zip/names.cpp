// The name of a listing inside its archive.

#include <string_view>

#include "zip/zip.h"

namespace zip {

std::string_view MemberName(std::string_view file_name) {
  const std::size_t cut = file_name.find_last_of("\\/:");
  return cut == std::string_view::npos ? file_name : file_name.substr(cut + 1);
}

}  // namespace zip
