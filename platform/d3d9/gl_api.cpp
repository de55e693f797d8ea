#include "platform/d3d9/gl_api.h"

#include <cstring>

namespace kgl {

Api api;
std::atomic<uint64_t> callCount{0};

bool Load(ProcLookup lookup, const char** missing) {
    Api loaded;
#define KGL_LOAD(type, name)                                               \
    loaded.name = reinterpret_cast<type>(lookup("gl" #name));              \
    if (!loaded.name) {                                                    \
        if (missing) *missing = "gl" #name;                                \
        return false;                                                      \
    }
    KGL_FUNCTIONS(KGL_LOAD)
#undef KGL_LOAD
    api = loaded;
    return true;
}

bool HasExtension(const char* name) {
    if (!api.GetIntegerv || !api.GetStringi) return false;
    GLint n = 0;
    api.GetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(api.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

}  // namespace kgl
