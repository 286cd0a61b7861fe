#ifndef GLIDE_OWN_MODULE_MARK_H
#define GLIDE_OWN_MODULE_MARK_H
/* The resource only our own glide2x.dll carries: the binding looks for it in
   each candidate file, so a copy of this DLL is never taken for the runtime.
   Read by the resource compiler as well, so plain preprocessor only. */
#define OWN_MODULE_MARK_NAME "VELVANTA_WINDOWED_GLIDE"
#endif
