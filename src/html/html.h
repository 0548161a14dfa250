#pragma once
// html: the web listing. The lines of the ANSI listing, turned into one UTF-8
// HTML page that a browser shows as the terminal would: the DOS characters
// decoded from code page 437, the colour sequences interpreted, every other
// sequence dropped.
//
// - Utf8Of: the full code page 437 table, the glyphs of bytes 0 to 31 and 127
//   included (where such a byte stands in a listing line it is text).
// - AppendDecoded: the board's text in UTF-8, the one place where the board's
//   character set is decoded (the page, the JSON listing).
// - Terminal: the colour state of a terminal, read from the ANSI sequences of
//   one line after another and held from line to line; AppendWithoutSequences
//   keeps a text's characters and drops its sequences by the same rule.
// - AppendEscaped, AppendPercentEncoded: the text and link forms of the page.
// - LinkDirectory, FileAddress: where a file of an area is found on the web.
// - Page: the page writer. It takes the ANSI listing's lines one at a time and
//   writes the page through a textio channel that its caller opened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/textio.h"

namespace html {

// The Unicode character of a code page 437 byte, in UTF-8. Byte 0 is a blank;
// 1 to 31 and 127 are their graphic glyphs (1 is U+263A, 127 is U+2302); 255
// is the no-break space U+00A0.
std::string_view Utf8Of(unsigned char byte);

// What the control bytes 0 to 31 and 127 of a text stand for.
enum class Controls {
  Glyphs,  // the PC's glyphs for them, as Utf8Of gives them (text on a screen)
  Kept,    // the control characters U+0000 to U+001F and U+007F themselves
};
// Appends the board's text in UTF-8: on a DOS board each byte's character of
// code page 437, on a UTF-8 board each character as it is and U+FFFD for a
// byte of no valid sequence; the control bytes as `controls` says.
void AppendDecoded(std::string& out, std::string_view text, Controls controls);
// Appends the UTF-8 character that starts at `at` of `text`, or U+FFFD when
// no valid sequence starts there; gives the bytes it took (1 for U+FFFD).
std::size_t AppendUtf8Character(std::string& out, std::string_view text, std::size_t at);

// Colours in the order of the SGR numbers: 0 black, 1 red, 2 green, 3 yellow
// (brown on VGA), 4 blue, 5 magenta, 6 cyan, 7 white (light grey); 8 to 15
// are their bright forms.
inline constexpr int kBright = 8;

// What a run of characters shows in. Bold text shows in the bright form of its
// foreground; reverse swaps the foreground and background colours before
// that, so the background is always one of 0 to 7.
struct Colours {
  std::uint8_t foreground = 7;  // 0..15
  std::uint8_t background = 0;  // 0..7
  bool blink = false;
  friend bool operator==(const Colours&, const Colours&) = default;
};

// The SGR state a terminal keeps: reset (0), bold (1), blink (5), reverse
// (7), foreground 30 to 37 and background 40 to 47. It starts reset, which
// shows as white (7) on black.
class Terminal {
 public:
  // A run of text bytes of one line, with the colours they show in.
  struct Segment {
    Colours colours;
    std::size_t from = 0;    // the first byte, counted from 0 in the line
    std::size_t length = 0;  // at least 1
  };

  // Reads one line (without its line end): fills `segments` with its text in
  // order, and applies its SGR sequences to the state, which carries over to
  // the next line. A sequence is ESC "[", parameter bytes (digits, ";" and
  // the private markers "<=>?:"), intermediate bytes (blank to "/") and a
  // final byte ("@" to "~"), or ESC, intermediates and a final byte ("0" to
  // "~"). Only a CSI ending in "m" without private marker or intermediate is
  // applied; an empty parameter is 0, and unknown parameters are ignored.
  // Every sequence is dropped from the text. A byte that cannot continue a
  // sequence ends it unapplied and is read again as text; a sequence that the
  // line's end cuts short is dropped unapplied.
  void Read(std::string_view line, std::vector<Segment>& segments);

  // The colours that text written now would show in.
  Colours Shown() const;

 private:
  void ApplySgr(const int* parameters, std::size_t count);

  std::uint8_t foreground_ = 7;  // 0..7
  std::uint8_t background_ = 0;  // 0..7
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
};

// Appends the text's characters, its ANSI sequences dropped by the rule of
// Terminal::Read (a sequence cut short by the text's end included).
void AppendWithoutSequences(std::string& out, std::string_view text);

// Appends the code page 437 text in UTF-8, with "&", "<", ">" and '"' written
// as the entities &amp; &lt; &gt; &quot;.
void AppendEscaped(std::string& out, std::string_view text);
// Appends the bytes with every byte but A to Z, a to z, 0 to 9 and "-._~"
// written as "%" and two capital hex digits.
void AppendPercentEncoded(std::string& out, std::string_view bytes);

// Where an area's files lie below the board's root, the working directory
// that the web server serves: `hostDir` is the area's directory as the host
// found it (its parts as stored, "/" between them, ending with "/" or empty
// for the working directory itself; relative to `workingDir`, or absolute),
// `workingDir` the absolute working directory. Gives the path from the root,
// "." parts dropped and ".." taken back, ending with "/" ("" for the root
// itself); none when the directory lies outside the root, or is absolute
// and the working directory is not known (empty).
std::optional<std::string> LinkDirectory(std::string_view hostDir, std::string_view workingDir);

// The address of a file on the web: `base` (HTMLBASE, as written), then the
// directory's parts percent-encoded with "/" after each, then the name
// percent-encoded. Without a directory (outside the root): `base` and the
// name.
std::string FileAddress(std::string_view base, const std::optional<std::string>& directory,
                        std::string_view hostName);

// A link on a listing line: the characters from `column` (counted from 0 in
// the line's text, sequences not counted) for `length` characters lead to
// `href`, an address as it stands (a file's, or "#" and an anchor's id).
struct Link {
  std::size_t column = 0;
  std::size_t length = 0;
  std::string_view href;
};

// The page writer. Begin writes the page's head and opens its one `pre`
// block; each Line is one line of the ANSI listing, its colours interpreted
// with the state left by the lines before; End closes the page. Every run of
// one colour is one `span` (it may reach over line ends), with a class for
// the foreground (f0..f15), one for a background other than black (b1..b7)
// and "k" for blink; the style sheet stands in the page's head, and the page
// has no script. Lines end with CR LF, as in every file the system writes.
// Anchors and links add no text: the page shows the listing's characters and
// nothing else.
class Page {
 public:
  // `title`: the page's title, in code page 437; its ANSI sequences and the
  // blanks around it are dropped.
  void Begin(int channel, std::string_view title,
             textio::CallSite site = textio::CallSite::current());
  // The next line written begins with an empty anchor `<a id="...">` (the id
  // as given, escaped) that a link "#id" scrolls to. Anchors asked for before
  // one line all stand at its start.
  void Anchor(std::string_view id);
  // One line of the ANSI listing, without its line end, with the link it
  // holds, if any (null: none).
  void Line(std::string_view ansiLine, const Link* link = nullptr,
            textio::CallSite site = textio::CallSite::current());
  void End(textio::CallSite site = textio::CallSite::current());

 private:
  void OpenSpan(const Colours& colours);

  int channel_ = 0;
  std::string anchors_;  // the anchors the next line begins with
  Terminal terminal_;
  std::vector<Terminal::Segment> segments_;
  std::string out_;       // the line being written
  std::string linkOpen_;  // the <a> tag of the line's link
  bool spanOpen_ = false;
  Colours span_;
};

}  // namespace html
