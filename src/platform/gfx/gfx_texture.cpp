#include "platform/gfx/gfx_texture.h"

#include <cstring>

#include "platform/gfx/gl_api.h"

namespace {

struct FormatInfo {
    GLenum internal;
    GLenum pixelFormat;  // 0 for compressed formats
    GLenum type;
    int32_t pixelSize;   // bytes per pixel, or per 4 x 4 block when compressed
    bool compressed;
    bool depth;
};

bool LookUp(int32_t format, FormatInfo* out)
{
    switch (format) {
    case 1:
    case 2: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, false}; return true;
    case 3:
    case 4: *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, false}; return true;
    case 5: *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, false}; return true;
    case 6: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false}; return true;
    case 8: *out = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true}; return true;
    case 9: *out = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false}; return true;
    case 10: *out = {GL_R32F, GL_RED, GL_FLOAT, 4, false, false}; return true;
    case 11: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false}; return true;
    case 12: *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false}; return true;
    case 13: *out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false}; return true;
    case 14: *out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false}; return true;
    case 15: *out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false}; return true;
    case 16: *out = {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, 16, true, false}; return true;
    default: return false;
    }
}

int32_t ContextVersion()
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
}

bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* ext = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (ext && std::strcmp(reinterpret_cast<const char*>(ext), name) == 0) return true;
    }
    return false;
}

// Bytes of a box of the format, packed.
size_t BoxBytes(const FormatInfo& info, int32_t width, int32_t height)
{
    if (info.compressed)
        return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) *
               static_cast<size_t>(info.pixelSize);
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(info.pixelSize);
}

// Keeps the active unit's 2D binding across a call that has to bind.
class TextureBindingGuard {
public:
    TextureBindingGuard() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous); }
    ~TextureBindingGuard() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }
    TextureBindingGuard(const TextureBindingGuard&) = delete;
    TextureBindingGuard& operator=(const TextureBindingGuard&) = delete;

private:
    GLint m_previous = 0;
};

// Keeps both framebuffer bindings and the scissor test across a copy.
class FramebufferGuard {
public:
    FramebufferGuard()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~FramebufferGuard()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
        if (m_scissor) glEnable(GL_SCISSOR_TEST);
    }
    FramebufferGuard(const FramebufferGuard&) = delete;
    FramebufferGuard& operator=(const FramebufferGuard&) = delete;

private:
    GLint m_draw = 0;
    GLint m_read = 0;
    GLboolean m_scissor = GL_FALSE;
};

void AttachTo(GLenum binding, GLenum point, const GfxAttachment& a)
{
    if (a.renderbuffer != 0) glFramebufferRenderbuffer(binding, point, GL_RENDERBUFFER, a.renderbuffer);
    else glFramebufferTexture2D(binding, point, GL_TEXTURE_2D, a.texture, 0);
}

}  // namespace

bool GfxTexture_FormatAvailable(int32_t format)
{
    FormatInfo info{};
    if (!LookUp(format, &info)) return false;
    if (format >= 1 && format <= 5) return HasExtension("GL_EXT_texture_compression_s3tc");
    if (format == 16) return ContextVersion() >= 42 || HasExtension("GL_ARB_texture_compression_bptc");
    return true;
}

GfxTextureId GfxTexture_Create(int32_t format, int32_t width, int32_t height, int32_t levels)
{
    FormatInfo info{};
    if (!LookUp(format, &info) || width <= 0 || height <= 0) return 0;
    if (levels < 1) levels = 1;
    while (glGetError() != GL_NO_ERROR) {
    }
    TextureBindingGuard guard;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    int32_t w = width;
    int32_t h = height;
    for (int32_t level = 0; level < levels; ++level) {
        if (info.compressed) {
            // Storage only: compressed images need data, so a zeroed block of the level's size.
            size_t bytes = BoxBytes(info, w, h);
            auto* zero = new uint8_t[bytes]();
            glCompressedTexImage2D(GL_TEXTURE_2D, level, info.internal, w, h, 0, static_cast<GLsizei>(bytes), zero);
            delete[] zero;
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info.internal), w, h, 0, info.pixelFormat, info.type,
                         nullptr);
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    const GLint filter = levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, info.depth ? GL_NEAREST : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, info.depth ? GL_NEAREST : GL_LINEAR);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return 0;
    }
    return id;
}

void GfxTexture_Destroy(GfxTextureId texture)
{
    if (texture != 0) glDeleteTextures(1, &texture);
}

bool GfxTexture_Upload(GfxTextureId texture, int32_t format, int32_t level, int32_t x, int32_t y, int32_t width,
                       int32_t height, const void* data, size_t size)
{
    FormatInfo info{};
    if (texture == 0 || data == nullptr || !LookUp(format, &info) || width <= 0 || height <= 0) return false;
    const size_t bytes = BoxBytes(info, width, height);
    if (size < bytes) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    TextureBindingGuard guard;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (info.compressed)
        glCompressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, info.internal,
                                  static_cast<GLsizei>(bytes), data);
    else glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, info.pixelFormat, info.type, data);
    return glGetError() == GL_NO_ERROR;
}

void GfxTexture_Bind(int32_t unit, GfxTextureId texture)
{
    if (unit < 0 || unit > 7) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

bool GfxTexture_Read(GfxTextureId texture, int32_t format, int32_t x, int32_t y, int32_t width, int32_t height,
                     void* out, size_t size)
{
    FormatInfo info{};
    if (texture == 0 || out == nullptr || !LookUp(format, &info) || info.compressed || width <= 0 || height <= 0)
        return false;
    if (size < BoxBytes(info, width, height)) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    FramebufferGuard guard;
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    GfxAttachment a;
    a.texture = texture;
    AttachTo(GL_READ_FRAMEBUFFER, info.depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0, a);
    glReadBuffer(info.depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(x, y, width, height, info.pixelFormat, info.type, out);
        ok = glGetError() == GL_NO_ERROR;
    }
    glDeleteFramebuffers(1, &fb);
    return ok;
}

int32_t GfxTexture_MaxSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    if (size <= 0) return 2048;
    return size < 16384 ? size : 16384;
}

int32_t GfxTexture_MaxSamples(int32_t format)
{
    FormatInfo info{};
    if (!LookUp(format, &info) || info.compressed) return 1;
    GLint samples = 0;
    if (ContextVersion() >= 42) glGetInternalformativ(GL_RENDERBUFFER, info.internal, GL_SAMPLES, 1, &samples);
    else glGetIntegerv(GL_MAX_SAMPLES, &samples);
    while (glGetError() != GL_NO_ERROR) {
    }
    return samples > 1 ? samples : 1;
}

bool GfxTexture_QueryFormatSupport(int32_t format, bool* answered)
{
    if (answered) *answered = false;
    if (ContextVersion() < 43) return false;
    if (answered) *answered = true;
    FormatInfo info{};
    if (!LookUp(format, &info)) return false;
    auto query = [&info](GLenum what) {
        GLint v = GL_NONE;
        glGetInternalformativ(GL_TEXTURE_2D, info.internal, what, 1, &v);
        return v;
    };
    const bool ok = query(GL_INTERNALFORMAT_SUPPORTED) == GL_TRUE && query(GL_FRAGMENT_TEXTURE) != GL_NONE &&
                    query(GL_FRAMEBUFFER_RENDERABLE) != GL_NONE && query(GL_FRAMEBUFFER_BLEND) != GL_NONE;
    while (glGetError() != GL_NO_ERROR) {
    }
    return ok;
}

GfxRenderbufferId GfxRenderbuffer_Create(int32_t format, int32_t width, int32_t height, int32_t samples)
{
    FormatInfo info{};
    if (!LookUp(format, &info) || info.compressed || width <= 0 || height <= 0) return 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, info.internal, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteRenderbuffers(1, &id);
        return 0;
    }
    return id;
}

void GfxRenderbuffer_Destroy(GfxRenderbufferId renderbuffer)
{
    if (renderbuffer != 0) glDeleteRenderbuffers(1, &renderbuffer);
}

bool GfxRenderbuffer_Resolve(GfxRenderbufferId from, GfxTextureId to, int32_t width, int32_t height, bool depth)
{
    if (from == 0 || to == 0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    FramebufferGuard guard;
    GLuint fbs[2] = {0, 0};
    glGenFramebuffers(2, fbs);
    const GLenum point = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbs[0]);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, point, GL_RENDERBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbs[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, to, 0);
    if (!depth) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &drawBuffer);
    }
    // The scissor test limits blits too; a resolve is always whole.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                      depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const bool ok = glGetError() == GL_NO_ERROR;
    glDeleteFramebuffers(2, fbs);
    return ok;
}

GfxTargetId GfxTarget_Create()
{
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return id;
}

void GfxTarget_Destroy(GfxTargetId target)
{
    if (target != 0) glDeleteFramebuffers(1, &target);
}

bool GfxTarget_Attach(GfxTargetId target, const GfxAttachment colour[kGfxTargetColourSlots],
                      const GfxAttachment& depth)
{
    if (target == 0) return false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    GLenum buffers[kGfxTargetColourSlots];
    for (int32_t slot = 0; slot < kGfxTargetColourSlots; ++slot) {
        const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
        AttachTo(GL_DRAW_FRAMEBUFFER, point, colour[slot]);
        const bool present = colour[slot].texture != 0 || colour[slot].renderbuffer != 0;
        buffers[slot] = present ? point : GL_NONE;
    }
    AttachTo(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depth);
    glDrawBuffers(kGfxTargetColourSlots, buffers);
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GfxTarget_Bind(GfxTargetId target) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target); }

bool GfxTarget_UseUpperLeftOrigin()
{
    if (ContextVersion() < 45 && !HasExtension("GL_ARB_clip_control")) return false;
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    return glGetError() == GL_NO_ERROR;
}
