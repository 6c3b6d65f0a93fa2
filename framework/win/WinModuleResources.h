#pragma once

// The bytes of the resource with numeric id `id` and type `type` (e.g. "PNG") in the module
// hInstance (null: the program itself), and their count in *size; null with *size 0 when the module
// has no such resource. The bytes stay valid while the module is loaded.
const unsigned char* FindModuleResource(void* hInstance, int id, const char* type, int* size);
