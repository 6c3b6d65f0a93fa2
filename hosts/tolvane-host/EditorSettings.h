// What tolvane-host does with the plug-in's editor: how long it stays open, the input replayed in
// it, and where its picture goes.
#pragma once

#include <string>
#include <vector>

namespace tolvane_host {

struct OptionGroup;

struct EditorAction {
  enum Kind { kClick, kDoubleClick, kType, kKey } kind = kClick;
  int x = 0, y = 0;   // editor coordinates (click, double click)
  std::string text;   // the text to type, or the key's name
};

struct EditorSettings {
  double seconds = 0.0;   // 0: no editor
  std::vector<EditorAction> actions;  // in command-line order
  std::string screenshot;             // PNG of the window at the end; empty: none
};

// The rows of the editor options (--editor, --click, --double-click, --type, --key, --screenshot).
OptionGroup EditorOptions();
// False with a message when input or a screenshot is asked for without --editor.
bool CheckEditorSettings(const EditorSettings& settings, std::string* error);

}  // namespace tolvane_host
