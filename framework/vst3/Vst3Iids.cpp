// Defines the interface identifiers (FUID statics) of every interface in Vst3Interfaces.h, once
// per module.
#define INIT_CLASS_IID
#include "vst3/Vst3Interfaces.h"
