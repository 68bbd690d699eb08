#include "platform/gfx/gfx_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/gl_api.h"
#include "platform/window/platform_window.h"

namespace {

// Optional entry points, looked up so that a context without them keeps working.
using ClipControlFn = void (*)(GLenum, GLenum);
using ResetStatusFn = GLenum (*)();
using InternalformativFn = void (*)(GLenum, GLenum, GLenum, GLsizei, GLint*);

constexpr int32_t kLargestTexture = 16384;
// Stands for "no swap interval set yet", so that the first request applies.
constexpr int32_t kNoInterval = -1000;

uint32_t s_generation = 0;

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
    uint32_t generation = 0;
    // The back buffer of a surfaceless context (it has no default one).
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
    int32_t width = 1;
    int32_t height = 1;
    int32_t swapInterval = kNoInterval;
    bool tearing = false;
    bool wasReset = false;
    uint64_t presents = 0;
    void* (*getProc)(const char*) = nullptr;
    ClipControlFn clipControl = nullptr;
    ResetStatusFn resetStatus = nullptr;
};

namespace {

void* EglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
void* SdlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

EGLContext MakeEglContext(GfxDevice* d, EGLConfig config, const GfxDeviceDesc& desc, bool robust)
{
    EGLint attributes[16];
    int n = 0;
    attributes[n++] = EGL_CONTEXT_MAJOR_VERSION;
    attributes[n++] = desc.majorVersion;
    attributes[n++] = EGL_CONTEXT_MINOR_VERSION;
    attributes[n++] = desc.minorVersion;
    attributes[n++] = EGL_CONTEXT_OPENGL_PROFILE_MASK;
    attributes[n++] = EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT;
    if (robust) {
        attributes[n++] = EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY;
        attributes[n++] = EGL_LOSE_CONTEXT_ON_RESET;
    }
    attributes[n++] = EGL_NONE;
    return eglCreateContext(d->eglDisplay, config, EGL_NO_CONTEXT, attributes);
}

// Mesa's software rasteriser reserves address space for each of its worker
// threads; under a tight address-space limit it renders on the calling
// thread instead of failing to start.
void FitSoftwareRendererToAddressSpace()
{
    constexpr rlim_t kRoomForThreads = rlim_t{8} << 30;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kRoomForThreads)
        return;
    setenv("LP_NUM_THREADS", "0", 0);
}

bool CreateSurfaceless(GfxDevice* d, const GfxDeviceDesc& desc, std::string* error)
{
    FitSoftwareRendererToAddressSpace();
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
    // The reset strategy attribute is EGL 1.5's; an older EGL gets a plain context.
    bool robust = desc.robust && (major > 1 || (major == 1 && minor >= 5));
    if (robust) d->eglContext = MakeEglContext(d, config, desc, true);
    if (d->eglContext == EGL_NO_CONTEXT) d->eglContext = MakeEglContext(d, config, desc, false);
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
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (desc.robust) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
        d->sdlContext = SDL_GL_CreateContext(d->window->sdl);
    }
    if (d->sdlContext == nullptr) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        d->sdlContext = SDL_GL_CreateContext(d->window->sdl);
    }
    if (d->sdlContext == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    d->getProc = &SdlProc;
    d->info.api = "SDL";
    // Whether late swaps may tear; the interval in force is set on first use.
    d->tearing = SDL_GL_SetSwapInterval(-1) == 0;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(d->window->sdl, &w, &h);
    d->width = std::max(w, 1);
    d->height = std::max(h, 1);
    return true;
}

void DeleteBackBuffer(GfxDevice* d)
{
    if (d->framebuffer) glDeleteFramebuffers(1, &d->framebuffer);
    if (d->colour) glDeleteRenderbuffers(1, &d->colour);
    if (d->depthStencil) glDeleteRenderbuffers(1, &d->depthStencil);
    d->framebuffer = d->colour = d->depthStencil = 0;
}

// The client-sized back buffer of a context without a default framebuffer.
bool CreateOffscreenBackBuffer(GfxDevice* d)
{
    glGenRenderbuffers(1, &d->colour);
    glBindRenderbuffer(GL_RENDERBUFFER, d->colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, d->width, d->height);
    glGenRenderbuffers(1, &d->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, d->depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, d->width, d->height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &d->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d->colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->depthStencil);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The sample counts (2, 4, 8, 16) a renderbuffer of the format offers.
uint32_t SampleCounts(GfxDevice* d, GLenum format)
{
    auto query = reinterpret_cast<InternalformativFn>(d->getProc("glGetInternalformativ"));
    uint32_t bits = 0;
    if (query) {
        GLint count = 0;
        query(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
        if (glGetError() == GL_NO_ERROR && count > 0) {
            std::vector<GLint> samples(static_cast<size_t>(count));
            query(GL_RENDERBUFFER, format, GL_SAMPLES, count, samples.data());
            for (GLint s : samples)
                if (s == 2 || s == 4 || s == 8 || s == 16) bits |= static_cast<uint32_t>(s);
            return bits;
        }
    }
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    for (GLint s = 2; s <= 16 && s <= most; s *= 2) bits |= static_cast<uint32_t>(s);
    return bits;
}

void ReadAdapter(GfxDevice* d)
{
    GfxAdapterInfo& info = d->info;
    info.renderer = Text(glGetString(GL_RENDERER));
    info.vendor = Text(glGetString(GL_VENDOR));
    info.version = Text(glGetString(GL_VERSION));
    info.shadingLanguage = Text(glGetString(GL_SHADING_LANGUAGE_VERSION));
    info.software = info.renderer.find("llvmpipe") != std::string::npos ||
                    info.renderer.find("softpipe") != std::string::npos;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    bool gl45 = major > 4 || (major == 4 && minor >= 5);
    bool clipExtension = false;
    bool robustExtension = false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        std::string name = Text(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name == "GL_ARB_clip_control") clipExtension = true;
        if (name == "GL_ARB_robustness" || name == "GL_KHR_robustness") robustExtension = true;
    }
    if (gl45 || clipExtension) d->clipControl = reinterpret_cast<ClipControlFn>(d->getProc("glClipControl"));
    info.clipControl = d->clipControl != nullptr;
    if (gl45) d->resetStatus = reinterpret_cast<ResetStatusFn>(d->getProc("glGetGraphicsResetStatus"));
    if (!d->resetStatus && robustExtension)
        d->resetStatus = reinterpret_cast<ResetStatusFn>(d->getProc("glGetGraphicsResetStatusARB"));
    GLint strategy = 0;
    if (d->resetStatus) glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    glGetError();  // the strategy query is refused by a context that does not know it
    info.resetNotification = d->resetStatus != nullptr && strategy == GL_LOSE_CONTEXT_ON_RESET;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    info.maxTextureSize = std::min<int32_t>(largest, kLargestTexture);
    info.multisampleSupport = SampleCounts(d, GL_RGBA8) & SampleCounts(d, GL_DEPTH24_STENCIL8);
    glGetError();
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
    if (ok) ReadAdapter(d);
    if (ok && !windowed && !CreateOffscreenBackBuffer(d)) {
        reason = "no off-screen back buffer";
        ok = false;
    }
    if (!ok) {
        if (error) *error = reason;
        GfxDevice_Destroy(d);
        return nullptr;
    }
    if (d->clipControl) d->clipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    glViewport(0, 0, d->width, d->height);
    d->generation = ++s_generation;
    return d;
}

void GfxDevice_Destroy(GfxDevice* d)
{
    if (d == nullptr) return;
    if (d->eglDisplay != EGL_NO_DISPLAY) {
        if (d->eglContext != EGL_NO_CONTEXT &&
            eglMakeCurrent(d->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d->eglContext))
            DeleteBackBuffer(d);
        eglMakeCurrent(d->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (d->eglContext != EGL_NO_CONTEXT) eglDestroyContext(d->eglDisplay, d->eglContext);
        eglTerminate(d->eglDisplay);
    }
    if (d->sdlContext) SDL_GL_DeleteContext(d->sdlContext);
    delete d;
}

const GfxAdapterInfo& GfxDevice_GetAdapterInfo(const GfxDevice* device) { return device->info; }
uint32_t GfxDevice_Generation(const GfxDevice* device) { return device ? device->generation : 0; }

bool GfxDevice_MakeCurrent(GfxDevice* d)
{
    if (d == nullptr) return false;
    if (d->eglContext != EGL_NO_CONTEXT)
        return eglMakeCurrent(d->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d->eglContext) == EGL_TRUE;
    return d->sdlContext && SDL_GL_MakeCurrent(d->window->sdl, d->sdlContext) == 0;
}

uint32_t GfxDevice_BackBufferTarget(const GfxDevice* d) { return d ? d->framebuffer : 0; }

void GfxDevice_BackBufferSize(const GfxDevice* d, int32_t* width, int32_t* height)
{
    if (width) *width = d ? d->width : 0;
    if (height) *height = d ? d->height : 0;
}

bool GfxDevice_ResizeBackBuffer(GfxDevice* d, int32_t width, int32_t height)
{
    if (d == nullptr || width < 1 || height < 1) return false;
    if (d->sdlContext) {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(d->window->sdl, &w, &h);
        d->width = w > 0 ? w : width;
        d->height = h > 0 ? h : height;
        return true;
    }
    if (width == d->width && height == d->height) return true;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    DeleteBackBuffer(d);
    d->width = width;
    d->height = height;
    bool ok = CreateOffscreenBackBuffer(d);
    // Whoever drew into the old back buffer draws into the new one.
    if (static_cast<GLuint>(bound) != 0) glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    return ok;
}

void GfxDevice_UseTargetOrigin(const GfxDevice* d, uint32_t framebuffer)
{
    if (d && d->clipControl) d->clipControl(framebuffer == 0 ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
}

namespace {
// The rectangle's bottom edge for the window's own framebuffer, whose rows
// count from the bottom.
GLint TargetY(const GfxDevice* d, int32_t y, int32_t height)
{
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return bound == 0 && d->framebuffer == 0 ? d->height - y - height : y;
}
}  // namespace

void GfxDevice_SetViewport(GfxDevice* d, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (d == nullptr) return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    glViewport(x, TargetY(d, y, height), width, height);
    glDepthRange(0.0, 1.0);
}

void GfxDevice_SetScissor(GfxDevice* d, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (d == nullptr) return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, TargetY(d, y, height), width, height);
}

bool GfxDevice_SetSwapInterval(GfxDevice* d, int32_t interval)
{
    if (d == nullptr) return false;
    if (interval == d->swapInterval) return true;
    if (interval < 0 && !d->tearing && d->sdlContext) return false;
    if (d->sdlContext && SDL_GL_SetSwapInterval(interval) != 0) return false;
    d->swapInterval = interval;
    return true;
}

int32_t GfxDevice_SwapInterval(const GfxDevice* d) { return d && d->swapInterval != kNoInterval ? d->swapInterval : 0; }
bool GfxDevice_TearingSupported(const GfxDevice* d) { return d && d->tearing; }

void GfxDevice_ClearBackBuffer(GfxDevice* d, uint32_t flags, float r, float g, float b, float a, float depth,
                               int32_t stencil)
{
    if (d == nullptr) return;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean colourMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d->framebuffer);
    glDisable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if (flags & 1) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(r, g, b, a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & 4) {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask) glClear(mask);

    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void GfxDevice_FillBackBufferRect(GfxDevice* d, int32_t x, int32_t y, int32_t width, int32_t height, float r,
                                  float g, float b, float a)
{
    if (d == nullptr) return;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean colourMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d->framebuffer);
    GfxDevice_SetScissor(d, x, y, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
}

bool GfxDevice_WasReset(GfxDevice* d)
{
    if (d == nullptr) return false;
    if (!d->wasReset && d->resetStatus && d->info.resetNotification && d->resetStatus() != GL_NO_ERROR)
        d->wasReset = true;
    return d->wasReset;
}

GfxPresentResult GfxDevice_Present(GfxDevice* d)
{
    if (d == nullptr) return GfxPresentResult::Failed;
    if (d->sdlContext) {
        if (d->window == nullptr || d->window->sdl == nullptr) return GfxPresentResult::Failed;
        SDL_GL_SwapWindow(d->window->sdl);
    } else {
        glFlush();
    }
    ++d->presents;
    return GfxDevice_WasReset(d) ? GfxPresentResult::DeviceReset : GfxPresentResult::Ok;
}

uint64_t GfxDevice_PresentCount(const GfxDevice* d) { return d ? d->presents : 0; }

bool GfxDevice_DisplayUnderWindow(const GfxDevice* d, GfxDisplayInfo* out)
{
    if (d == nullptr || d->window == nullptr || d->window->sdl == nullptr || d->window->headless) return false;
    // SDL names the display that holds the window's centre.
    int index = SDL_GetWindowDisplayIndex(d->window->sdl);
    if (index < 0) return false;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(index, &bounds) != 0) return false;
    out->id = index + 1;
    out->x = bounds.x;
    out->y = bounds.y;
    out->width = bounds.w;
    out->height = bounds.h;
    SDL_DisplayMode mode;
    out->refreshRate = SDL_GetCurrentDisplayMode(index, &mode) == 0 ? mode.refresh_rate : 0;
    return true;
}

bool GfxDevice_ReadBackBuffer(GfxDevice* d, std::vector<uint8_t>* pixels, int32_t* width, int32_t* height)
{
    if (d == nullptr || pixels == nullptr) return false;
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d->framebuffer);
    if (d->framebuffer == 0) glReadBuffer(GL_BACK);
    const size_t row = static_cast<size_t>(d->width) * 4;
    pixels->assign(row * static_cast<size_t>(d->height), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, d->width, d->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (glGetError() != GL_NO_ERROR) return false;
    // A window's own framebuffer keeps the bottom row first.
    if (d->framebuffer == 0)
        for (int32_t y = 0; y < d->height / 2; ++y)
            std::swap_ranges(pixels->begin() + static_cast<ptrdiff_t>(y * row),
                             pixels->begin() + static_cast<ptrdiff_t>((y + 1) * row),
                             pixels->begin() + static_cast<ptrdiff_t>((d->height - 1 - y) * row));
    if (width) *width = d->width;
    if (height) *height = d->height;
    return true;
}

bool GfxDevice_ClearAndReadPixel(GfxDevice* d, float r, float g, float b, float a, uint8_t out[4])
{
    if (!GfxDevice_MakeCurrent(d)) return false;
    GfxDevice_ClearBackBuffer(d, 1, r, g, b, a, 1.0f, 0);
    std::vector<uint8_t> pixels;
    if (!GfxDevice_ReadBackBuffer(d, &pixels, nullptr, nullptr) || pixels.size() < 4) return false;
    std::memcpy(out, pixels.data(), 4);
    return true;
}
