// Writes to a target: a file channel, or the console (kConsole).
//
// On a file channel the bytes go through the channel buffer, which keeps the
// channel's current column; a file line is never broken. On the console each
// text item and each plain number obeys the fit rule first; templates and tab
// stops do not.

#include <string>

#include "textio/channel_io.h"
#include "textio/forms.h"
#include "textio/textio.h"

namespace textio {
namespace {

constexpr int kConsoleWidth = 80;
constexpr int kFileWidth = 255;

void Put(int target, std::string_view bytes, const CallSite& site) {
  if (target == kConsole) {
    host::ConsoleWrite(bytes);
  } else {
    internal::PutBytes(target, bytes, site);
  }
}

}  // namespace

void WriteText(int target, std::string_view text, CallSite site) {
  if (target == kConsole) internal::FitOnConsole(text.size());
  Put(target, text, site);
}

void WriteNumber(int target, std::int64_t n, CallSite site) {
  std::string form = internal::PlainNumber(n);
  if (target == kConsole) internal::FitOnConsole(form.size());
  Put(target, form, site);
}

void TabStop(int target, int n, CallSite site) {
  int width = target == kConsole ? kConsoleWidth : kFileWidth;
  int column = n <= 0 ? 0 : (n - 1) % width;  // from 0
  int at = target == kConsole ? CurrentColumn() - 1 : internal::ChannelColumn(target, site);
  if (at > column) {
    EndLine(target, site);
    at = 0;
  }
  Put(target, std::string(static_cast<std::size_t>(column - at), ' '), site);
}

void WriteTemplate(int target, std::string_view tmpl, std::initializer_list<Value> values,
                   CallSite site) {
  Put(target, internal::FormatTemplate(tmpl, {values.begin(), values.size()}, site), site);
}

void AppendTextField(Text& to, std::string_view text, int width) {
  internal::AppendField(to, text, width);
}

void AppendNumberField(Text& to, std::int64_t n, int positions) {
  internal::AppendField(to, n, positions);
}

void AppendNumber(Text& to, std::int64_t n) { to += internal::PlainNumber(n); }

void AppendTemplate(Text& to, std::string_view tmpl, std::initializer_list<Value> values,
                    CallSite site) {
  to += internal::FormatTemplate(tmpl, {values.begin(), values.size()}, site);
}

void EndLine(int target, CallSite site) {
  if (target == kConsole) {
    host::ConsoleLineEnd();
  } else {
    internal::PutBytes(target, "\r\n", site);
  }
}

void WriteLine(int channel, std::initializer_list<std::string_view> pieces, CallSite site) {
  internal::PutPieces(channel, pieces, "\r\n", site);
}

}  // namespace textio
