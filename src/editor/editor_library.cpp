#include "editor/editor_library.h"

#include <dlfcn.h>

namespace {

t_editor_library library;

template <typename t_address>
bool kw_find(void *handle, const char *name, t_address &address) {
  void *found = dlsym(handle, name);
  address = reinterpret_cast<t_address>(found);
  return found != nullptr;
}

}  // namespace

// Every symbol bound at once: a library that lacks one is refused at start, not met mid-line.
// A refused library stays loaded, unused: closing it would clear the reason.
const char *kw_load_editor_library() {
  void *handle = dlopen(VORN_EDITOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return dlerror();
  t_editor_library found;
#define KW_EDITOR_FIND(name) \
  if (!kw_find(handle, #name, found.name)) return dlerror();
  KW_EDITOR_SYMBOLS(KW_EDITOR_FIND)
#undef KW_EDITOR_FIND
  library = found;
  return nullptr;
}

const t_editor_library &kw_editor_library() {
  return library;
}
