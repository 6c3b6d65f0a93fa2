/*
 * Defines the command-line options for the plug-in's editor and checks that they fit together.
 * Each table row holds a function that parses its value into the editor part of Options and
 * returns false with a message if the value is unusable. Clicks, typed text and keys share one
 * action list, which keeps their order across different options. CheckEditorSettings judges the
 * settings as a whole, so it belongs after the last option has been parsed.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "EditorSettings.h"
#include "Options.h"

namespace tolvane_host {

namespace {

// "X,Y" in editor pixels.
bool ToPoint(const std::string& s, int* x, int* y) {
  const size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  const std::string xs = s.substr(0, comma), ys = s.substr(comma + 1);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would look
  // like a new one. One reset serves both numbers, as a nonzero errno after the first returns.
  errno = 0;
  const long lx = std::strtol(xs.c_str(), &end, 10);
  // The end pointer must reach the end of the string, so "12px" fails. An empty part needs its own
  // test, because strtol then stops at the terminator too. "1,2,3" fails at the second number,
  // whose text is "2,3".
  if (xs.empty() || *end != '\0' || errno != 0) return false;
  const long ly = std::strtol(ys.c_str(), &end, 10);
  if (ys.empty() || *end != '\0' || errno != 0) return false;
  // The upper bound also keeps both values within int for the casts below.
  if (lx < 0 || ly < 0 || lx > 100000 || ly > 100000) return false;
  *x = static_cast<int>(lx);
  *y = static_cast<int>(ly);
  return true;
}

bool AddPoint(Options* o, const std::string& v, std::string* error, EditorAction::Kind kind, const char* name) {
  EditorAction a;
  a.kind = kind;
  if (!ToPoint(v, &a.x, &a.y)) {
    *error = std::string(name) + ": X,Y in editor pixels, not \"" + v + "\"";
    return false;
  }
  // Reached only with a valid point, so a refused value leaves the action list as it was.
  o->editor.actions.push_back(a);
  return true;
}

}  // namespace

OptionGroup EditorOptions() {
  return {"editor (X11)", {
    {"--editor", "SECONDS",
     "open the plug-in's editor in a window for SECONDS while the signal plays in real time\n"
     "(and until the replayed input is done; a menu it leaves open is closed; what is left of the\n"
     "signal then is not processed)",
     [](Options* o, const std::string& v, std::string* error) {
       char* end = nullptr;
       const double s = std::strtod(v.c_str(), &end);
       // strtod also reads "inf" and "nan", which isfinite turns away. "1.5" is taken, while "5s"
       // fails because parsing stops at the s. Zero is refused, as 0 seconds stands for no editor.
       if (v.empty() || *end != '\0' || !std::isfinite(s) || s <= 0 || s > 86400) {
         *error = "--editor: seconds above 0, up to 86400, not \"" + v + "\"";
         return false;
       }
       o->editor.seconds = s;
       return true;
     }},
    {"--click", "X,Y", "click the left button at X,Y of the editor, once its window shows; repeatable, in order",
     [](Options* o, const std::string& v, std::string* error) { return AddPoint(o, v, error, EditorAction::kClick, "--click"); }},
    {"--double-click", "X,Y", "double-click the left button at X,Y of the editor",
     [](Options* o, const std::string& v, std::string* error) {
       return AddPoint(o, v, error, EditorAction::kDoubleClick, "--double-click");
     }},
    {"--type", "TEXT", "type TEXT on the keyboard",
     [](Options* o, const std::string& v, std::string*) {
       EditorAction a;
       a.kind = EditorAction::kType;
       a.text = v;
       o->editor.actions.push_back(a);
       return true;
     }},
    {"--key", "NAME", "press and release one key, by its X name: Return, Escape, Down, Up, BackSpace, Tab...",
     [](Options* o, const std::string& v, std::string* error) {
       // Only an empty name is refused here; the name becomes a key symbol when RunEditor replays
       // the action.
       if (v.empty()) {
         *error = "--key: a key name such as Return or Escape";
         return false;
       }
       EditorAction a;
       a.kind = EditorAction::kKey;
       a.text = v;
       o->editor.actions.push_back(a);
       return true;
     }},
    {"--screenshot", "FILE.png", "save the editor window's pixels as a PNG when it closes",
     [](Options* o, const std::string& v, std::string*) { o->editor.screenshot = v; return true; }},
  }};
}

bool CheckEditorSettings(const EditorSettings& s, std::string* error) {
  // Seconds above 0 mean --editor was given, and then any input or screenshot is in order.
  if (s.seconds > 0) return true;
  if (!s.actions.empty()) {
    *error = "--click, --double-click, --type and --key act in the editor: give --editor SECONDS too";
    return false;
  }
  if (!s.screenshot.empty()) {
    *error = "--screenshot saves the editor's window: give --editor SECONDS too";
    return false;
  }
  return true;
}

}  // namespace tolvane_host
