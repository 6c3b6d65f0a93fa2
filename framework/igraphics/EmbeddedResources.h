#pragma once

// The module's embedded images, by resource id: the bytes of the PNG and their count in *size, or
// null (size 0) for an unknown id. Defined by a source generated into each module.
const unsigned char* FindEmbeddedResource(int id, int* size);
