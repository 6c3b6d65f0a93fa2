/*
 * Adds the editor view's creator to the group's initialisation, after the effect types have been
 * created.
 */
#include "rtas/IPlugGroup.h"

#include "rtas/IPlugDigiView.h"

IPlugGroup::~IPlugGroup() {}

void IPlugGroup::Initialize()
{
  CEffectGroup::Initialize();
  AddViewCreator(kViewCreatorName, &IPlugDigiView::Create);
}
