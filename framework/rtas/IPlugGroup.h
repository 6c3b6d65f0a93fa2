#pragma once

#include "rtas/CEffectGroup.h"

// The plug-in's group. The plug-in defines its constructor (names, codes, version, group gestalts)
// and CreateEffectTypes; the framework's part is the initialisation, which after the library's own
// registers the editor-view creator "IPlugDigiView".
class IPlugGroup : public CEffectGroup
{
public:
  static constexpr const char* kViewCreatorName = "IPlugDigiView";

  IPlugGroup();
  ~IPlugGroup() override;
  void Initialize() override;

protected:
  void CreateEffectTypes() override;
};
