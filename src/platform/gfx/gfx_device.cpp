#include "platform/gfx/gfx_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <SDL.h>

#include <cstring>

#include "platform/window/platform_window.h"

#ifndef GL_FRAMEBUFFER
#define GL_FRAMEBUFFER 0x8D40
#define GL_RENDERBUFFER 0x8D41
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_FRAMEBUFFER_COMPLETE 0x8CD5
#define GL_NUM_EXTENSIONS 0x821D
#endif
#ifndef GL_RGBA8
#define GL_RGBA8 0x8058
#endif

namespace {

using GenFn = void (*)(GLsizei, GLuint*);
using BindFn = void (*)(GLenum, GLuint);
using StorageFn = void (*)(GLenum, GLenum, GLsizei, GLsizei);
using AttachFn = void (*)(GLenum, GLenum, GLenum, GLuint);
using StatusFn = GLenum (*)(GLenum);
using DeleteFn = void (*)(GLsizei, const GLuint*);
using StringiFn = const GLubyte* (*)(GLenum, GLuint);

std::string Text(const GLubyte* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

const char* EglErrorText(EGLint code)
{
    switch (code) {
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    default: return "EGL error";
    }
}

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

class GfxDevice {
public:
    PlatformWindow* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    GfxAdapterInfo info;
    // The off-screen target of a surfaceless context (it has no default one).
    GLuint framebuffer = 0;
    GLuint colour = 0;
    int32_t width = 1;
    int32_t height = 1;
    void* (*getProc)(const char*) = nullptr;
};

namespace {

void* EglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
void* SdlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

bool CreateSurfaceless(GfxDevice* d, const GfxDeviceDesc& desc, std::string* error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        d->eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d->eglDisplay == EGL_NO_DISPLAY) d->eglDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d->eglDisplay == EGL_NO_DISPLAY) {
        *error = "no EGL display";
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(d->eglDisplay, &major, &minor)) {
        *error = std::string("eglInitialize failed (") + EglErrorText(eglGetError()) + ")";
        d->eglDisplay = EGL_NO_DISPLAY;
        return false;
    }
    const char* displayExtensions = eglQueryString(d->eglDisplay, EGL_EXTENSIONS);
    if (!HasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) {
        *error = "EGL display cannot make a context current without a surface";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL has no desktop OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, desc.majorVersion,
                                 EGL_CONTEXT_MINOR_VERSION, desc.minorVersion,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    bool noConfig = HasExtension(displayExtensions, "EGL_KHR_no_config_context") ||
                    HasExtension(displayExtensions, "EGL_MESA_configless_context");
    EGLConfig config = nullptr;
    if (!noConfig) {
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(d->eglDisplay, configAttributes, &config, 1, &found) || found < 1) {
            *error = "no EGL configuration for OpenGL";
            return false;
        }
    }
    d->eglContext = eglCreateContext(d->eglDisplay, config, EGL_NO_CONTEXT, attributes);
    if (d->eglContext == EGL_NO_CONTEXT) {
        *error = std::string("OpenGL ") + std::to_string(desc.majorVersion) + "." + std::to_string(desc.minorVersion) +
                 " core context refused (" + EglErrorText(eglGetError()) + ")";
        return false;
    }
    if (!eglMakeCurrent(d->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d->eglContext)) {
        *error = std::string("eglMakeCurrent failed (") + EglErrorText(eglGetError()) + ")";
        return false;
    }
    d->getProc = &EglProc;
    d->info.api = "EGL surfaceless";
    return true;
}

bool CreateWindowed(GfxDevice* d, const GfxDeviceDesc& desc, std::string* error)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, desc.majorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desc.minorVersion);
    d->sdlContext = SDL_GL_CreateContext(d->window->sdl);
    if (d->sdlContext == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    d->getProc = &SdlProc;
    d->info.api = "SDL";
    return true;
}

// A colour target of the window's size for a context without a default one.
bool CreateOffscreenTarget(GfxDevice* d)
{
    auto gen = reinterpret_cast<GenFn>(d->getProc("glGenFramebuffers"));
    auto bind = reinterpret_cast<BindFn>(d->getProc("glBindFramebuffer"));
    auto genRb = reinterpret_cast<GenFn>(d->getProc("glGenRenderbuffers"));
    auto bindRb = reinterpret_cast<BindFn>(d->getProc("glBindRenderbuffer"));
    auto storage = reinterpret_cast<StorageFn>(d->getProc("glRenderbufferStorage"));
    auto attach = reinterpret_cast<AttachFn>(d->getProc("glFramebufferRenderbuffer"));
    auto status = reinterpret_cast<StatusFn>(d->getProc("glCheckFramebufferStatus"));
    if (!gen || !bind || !genRb || !bindRb || !storage || !attach || !status) return false;
    genRb(1, &d->colour);
    bindRb(GL_RENDERBUFFER, d->colour);
    storage(GL_RENDERBUFFER, GL_RGBA8, d->width, d->height);
    gen(1, &d->framebuffer);
    bind(GL_FRAMEBUFFER, d->framebuffer);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d->colour);
    return status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void ReadAdapter(GfxDevice* d)
{
    d->info.renderer = Text(glGetString(GL_RENDERER));
    d->info.vendor = Text(glGetString(GL_VENDOR));
    d->info.version = Text(glGetString(GL_VERSION));
    d->info.shadingLanguage = Text(glGetString(0x8B8C));  // GL_SHADING_LANGUAGE_VERSION
    auto stringi = reinterpret_cast<StringiFn>(d->getProc("glGetStringi"));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; stringi && i < count; ++i) {
        const GLubyte* name = stringi(0x1F03, static_cast<GLuint>(i));  // GL_EXTENSIONS
        if (name && std::strcmp(reinterpret_cast<const char*>(name), "GL_ARB_clip_control") == 0)
            d->info.clipControl = true;
    }
    if (d->info.version.rfind("4.5", 0) == 0 || d->info.version.rfind("4.6", 0) == 0) d->info.clipControl = true;
}

}  // namespace

GfxDevice* GfxDevice_Create(PlatformWindow* window, const GfxDeviceDesc& desc, std::string* error)
{
    std::string reason;
    auto* d = new GfxDevice();
    d->window = window;
    if (window) {
        d->width = window->width > 0 ? window->width : 1;
        d->height = window->height > 0 ? window->height : 1;
    }
    bool windowed = window && window->sdl && !window->headless && !desc.forceSurfaceless;
    bool ok = windowed ? CreateWindowed(d, desc, &reason) : CreateSurfaceless(d, desc, &reason);
    if (ok && !windowed && !CreateOffscreenTarget(d)) {
        reason = "no off-screen colour target";
        ok = false;
    }
    if (!ok) {
        if (error) *error = reason;
        GfxDevice_Destroy(d);
        return nullptr;
    }
    ReadAdapter(d);
    return d;
}

void GfxDevice_Destroy(GfxDevice* d)
{
    if (d == nullptr) return;
    if (d->eglDisplay != EGL_NO_DISPLAY) {
        if (d->eglContext != EGL_NO_CONTEXT && d->getProc) {
            auto del = reinterpret_cast<DeleteFn>(d->getProc("glDeleteFramebuffers"));
            auto delRb = reinterpret_cast<DeleteFn>(d->getProc("glDeleteRenderbuffers"));
            if (del && d->framebuffer) del(1, &d->framebuffer);
            if (delRb && d->colour) delRb(1, &d->colour);
        }
        eglMakeCurrent(d->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (d->eglContext != EGL_NO_CONTEXT) eglDestroyContext(d->eglDisplay, d->eglContext);
        eglTerminate(d->eglDisplay);
    }
    if (d->sdlContext) SDL_GL_DeleteContext(d->sdlContext);
    delete d;
}

const GfxAdapterInfo& GfxDevice_GetAdapterInfo(const GfxDevice* device) { return device->info; }

bool GfxDevice_MakeCurrent(GfxDevice* d)
{
    if (d == nullptr) return false;
    if (d->eglContext != EGL_NO_CONTEXT)
        return eglMakeCurrent(d->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d->eglContext) == EGL_TRUE;
    return d->sdlContext && SDL_GL_MakeCurrent(d->window->sdl, d->sdlContext) == 0;
}

namespace {
// Clears the default target with the device's context made current; false
// when it cannot be made current.
bool ClearTarget(GfxDevice* d, float r, float g, float b, float a)
{
    if (!GfxDevice_MakeCurrent(d)) return false;
    glViewport(0, 0, d->width, d->height);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}
}  // namespace

bool GfxDevice_ClearAndReadPixel(GfxDevice* d, float r, float g, float b, float a, uint8_t out[4])
{
    if (!ClearTarget(d, r, g, b, a)) return false;
    glFinish();
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}

void GfxDevice_Clear(GfxDevice* d, float r, float g, float b, float a) { ClearTarget(d, r, g, b, a); }

void GfxDevice_Present(GfxDevice* d)
{
    if (d && d->sdlContext && d->window && d->window->sdl) SDL_GL_SwapWindow(d->window->sdl);
}
