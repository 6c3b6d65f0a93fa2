// Builds without X11 have no editor window in tolvane-host.
#include "EditorWindow.h"

namespace tolvane_host {

bool RunEditor(PluginInstance&, const EditorSettings&, double, const AudioBlock&, std::string* error) {
  *error = "--editor needs an X11 build of tolvane-host";
  return false;
}

}  // namespace tolvane_host
