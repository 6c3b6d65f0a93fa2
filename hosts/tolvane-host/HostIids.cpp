// The one translation unit that defines the interface identifiers (FUID statics) the host uses.
#define INIT_CLASS_IID
#include "Vst3Interfaces.h"
