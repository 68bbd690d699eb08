#include "platform/gfx/gfx_pipeline.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gfx/gl_api.h"

namespace {

// Not every header names the anisotropy enums of GL 4.6.
constexpr GLenum kMaxAnisotropy = 0x84FE;

struct LayoutRecord {
    std::vector<GfxVertexElement> elements;
    // The buffer and stride the attribute pointers were last given.
    GLuint buffer = 0;
    int32_t stride = -1;
    size_t base = 0;
};

struct PipelineState {
    GLuint program = 0;
    GLuint layout = 0;
    int32_t viewport[4] = {0, 0, 0, 0};
    GfxBlendDesc blend;
    GfxDepthStencilDesc depthStencil;
    std::unordered_map<GLuint, LayoutRecord> layouts;
};

PipelineState s_pipe;

GLenum BlendFactor(int32_t factor)
{
    switch (factor) {
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ZERO;
    }
}

GLenum BlendOp(int32_t op)
{
    switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum Comparison(int32_t func)
{
    switch (func) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum StencilOp(int32_t op)
{
    switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum Topology(GfxPrimitive primitive)
{
    switch (primitive) {
    case GFX_LINES: return GL_LINES;
    case GFX_LINE_STRIP: return GL_LINE_STRIP;
    case GFX_TRIANGLES: return GL_TRIANGLES;
    case GFX_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    default: return GL_POINTS;
    }
}

bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* text = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (text && std::strcmp(reinterpret_cast<const char*>(text), name) == 0) return true;
    }
    return false;
}

bool VersionAtLeast(int major, int minor)
{
    GLint a = 0;
    GLint b = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &a);
    glGetIntegerv(GL_MINOR_VERSION, &b);
    return a > major || (a == major && b >= minor);
}

void ApplyColourMask(uint32_t mask)
{
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text.c_str();
}

GLuint Compile(GLenum kind, const char* source, std::string* log)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log) *log = (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// --- Set-up ---

bool GfxPipeline_Init(std::string* error)
{
    if (glGetString(GL_VERSION) == nullptr) {
        if (error) *error = "no current GL context";
        return false;
    }
    // Off-screen targets are stored top row first and depth runs 0..1, as
    // the engine's matrices and read-back expect.
    if (VersionAtLeast(4, 5) || HasExtension("GL_ARB_clip_control")) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    GfxPipeline_ResetCache();
    return glGetError() == GL_NO_ERROR;
}

void GfxPipeline_ResetCache()
{
    s_pipe.program = 0;
    s_pipe.layout = 0;
    for (auto& [name, layout] : s_pipe.layouts) layout.stride = -1;
}

// --- Programs ---

GfxProgramId GfxProgram_Create(const char* vertexSource, const char* fragmentSource, std::string* log)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    if (vs == 0) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, GFX_ATTRIB_POSITION, "in_Position");
    glBindAttribLocation(program, GFX_ATTRIB_NORMAL, "in_Normal");
    glBindAttribLocation(program, GFX_ATTRIB_COLOUR, "in_Colour");
    glBindAttribLocation(program, GFX_ATTRIB_TEXCOORD, "in_TexCoord");
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(program, length, nullptr, text.data());
            *log = "link: " + std::string(text.c_str());
        }
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void GfxProgram_Destroy(GfxProgramId program)
{
    if (program == 0) return;
    if (s_pipe.program == program) {
        glUseProgram(0);
        s_pipe.program = 0;
    }
    glDeleteProgram(program);
}

void GfxProgram_BindBlock(GfxProgramId program, const char* blockName, int32_t slot)
{
    const GLuint index = glGetUniformBlockIndex(program, blockName);
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, static_cast<GLuint>(slot));
}

void GfxProgram_SetSamplerUnit(GfxProgramId program, const char* samplerName, int32_t unit)
{
    const GLint location = glGetUniformLocation(program, samplerName);
    if (location < 0) return;
    glUseProgram(program);
    glUniform1i(location, unit);
    glUseProgram(s_pipe.program);
}

// --- User programs ---

namespace {

struct UniformShape {
    int32_t columns, rows, kind;
    bool sampler;
};

bool ShapeOf(GLenum type, UniformShape* shape)
{
    switch (type) {
    case GL_FLOAT: *shape = {1, 1, 0, false}; return true;
    case GL_FLOAT_VEC2: *shape = {2, 1, 0, false}; return true;
    case GL_FLOAT_VEC3: *shape = {3, 1, 0, false}; return true;
    case GL_FLOAT_VEC4: *shape = {4, 1, 0, false}; return true;
    case GL_INT: case GL_BOOL: *shape = {1, 1, 1, false}; return true;
    case GL_INT_VEC2: case GL_BOOL_VEC2: *shape = {2, 1, 1, false}; return true;
    case GL_INT_VEC3: case GL_BOOL_VEC3: *shape = {3, 1, 1, false}; return true;
    case GL_INT_VEC4: case GL_BOOL_VEC4: *shape = {4, 1, 1, false}; return true;
    case GL_UNSIGNED_INT: *shape = {1, 1, 2, false}; return true;
    case GL_UNSIGNED_INT_VEC2: *shape = {2, 1, 2, false}; return true;
    case GL_UNSIGNED_INT_VEC3: *shape = {3, 1, 2, false}; return true;
    case GL_UNSIGNED_INT_VEC4: *shape = {4, 1, 2, false}; return true;
    case GL_FLOAT_MAT2: *shape = {2, 2, 0, false}; return true;
    case GL_FLOAT_MAT3: *shape = {3, 3, 0, false}; return true;
    case GL_FLOAT_MAT4: *shape = {4, 4, 0, false}; return true;
    case GL_FLOAT_MAT2x3: *shape = {2, 3, 0, false}; return true;
    case GL_FLOAT_MAT2x4: *shape = {2, 4, 0, false}; return true;
    case GL_FLOAT_MAT3x2: *shape = {3, 2, 0, false}; return true;
    case GL_FLOAT_MAT3x4: *shape = {3, 4, 0, false}; return true;
    case GL_FLOAT_MAT4x2: *shape = {4, 2, 0, false}; return true;
    case GL_FLOAT_MAT4x3: *shape = {4, 3, 0, false}; return true;
    case GL_SAMPLER_1D: case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_SHADOW: case GL_SAMPLER_2D_ARRAY: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
        *shape = {1, 1, 1, true};
        return true;
    default: return false;
    }
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, std::max(length, 1), nullptr, text.data());
    return text.c_str();
}

void Describe(GLuint program, GfxProgramInfo* info)
{
    *info = GfxProgramInfo{};
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    char name[256];
    int32_t offset = 0;
    for (GLint i = 0; i < count; ++i) {
        const auto index = static_cast<GLuint>(i);
        GLint block = -1;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        if (block != -1) continue;  // only the default block takes script values
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(program, index, sizeof name, &length, &size, &type, name);
        std::string text(name, static_cast<size_t>(length));
        if (text.compare(0, 3, "gl_") == 0) continue;
        const bool array = text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0;
        if (array) text.resize(text.size() - 3);
        UniformShape shape{};
        if (!ShapeOf(type, &shape)) continue;
        const GLint location = glGetUniformLocation(program, name);
        if (shape.sampler) {
            const auto unit = static_cast<int32_t>(info->samplers.size());
            glUseProgram(program);
            glUniform1i(location, unit);
            info->samplers.push_back({text, unit});
            continue;
        }
        GfxUniformInfo u;
        u.name = text;
        u.location = location;
        u.columns = shape.columns;
        u.rows = shape.rows;
        u.kind = shape.kind;
        u.elements = array ? size : 0;
        const int32_t n = std::max(size, 1);
        if (shape.rows > 1) {
            u.classCode = shape.columns == shape.rows ? 5 : 3;
            u.size = n * shape.columns * 16;
        } else {
            u.classCode = shape.columns > 1 ? 1 : 0;
            u.size = (n - 1) * 16 + shape.columns * 4;
        }
        u.offset = offset;
        offset += (u.size + 15) / 16 * 16;
        info->uniforms.push_back(std::move(u));
    }
    info->uniformBytes = offset;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        std::string text(name, static_cast<size_t>(length));
        if (text.compare(0, 3, "gl_") == 0) continue;
        info->attributes.push_back({text, glGetAttribLocation(program, name)});
    }
    glUseProgram(s_pipe.program);
}

}  // namespace

GfxProgramId GfxProgram_CreateUser(const char* vertexSource, const char* fragmentSource, GfxProgramInfo* info,
                                   int32_t* failingStage, std::string* log)
{
    auto fail = [&](int32_t stage, std::string text) -> GfxProgramId {
        if (failingStage) *failingStage = stage;
        if (log) *log = std::move(text);
        return 0;
    };
    GLuint shaders[2] = {};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const char* sources[2] = {vertexSource, fragmentSource};
    for (int32_t stage = 0; stage < 2; ++stage) {
        GLuint shader = glCreateShader(kinds[stage]);
        glShaderSource(shader, 1, &sources[stage], nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            std::string text = ShaderLog(shader);
            glDeleteShader(shader);
            if (shaders[0] != 0) glDeleteShader(shaders[0]);
            return fail(stage, std::move(text));
        }
        shaders[stage] = shader;
    }
    GLuint program = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(program, shader);
    glLinkProgram(program);
    for (GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string text = ProgramLog(program);
        glDeleteProgram(program);
        return fail(0, std::move(text));
    }
    GfxProgramInfo scratch;
    Describe(program, info ? info : &scratch);
    return program;
}

void GfxProgram_UploadUniforms(GfxProgramId program, const GfxProgramInfo& info, const uint8_t* cpu)
{
    if (program == 0 || cpu == nullptr) return;
    if (s_pipe.program != program) {
        glUseProgram(program);
        s_pipe.program = program;
    }
    std::vector<uint8_t> packed;
    for (const GfxUniformInfo& u : info.uniforms) {
        if (u.location < 0) continue;
        const uint8_t* base = cpu + u.offset;
        const GLsizei n = std::max(u.elements, 1);
        const auto c = static_cast<size_t>(u.columns);
        const auto r = static_cast<size_t>(u.rows);
        // Registers of 16 bytes become GL's tight arrays.
        const size_t groups = u.rows > 1 ? static_cast<size_t>(n) * c : static_cast<size_t>(n);
        const size_t used = u.rows > 1 ? r * 4 : c * 4;
        packed.assign(groups * used, 0);
        for (size_t g = 0; g < groups; ++g) {
            const size_t from = g * 16;
            const auto size = static_cast<size_t>(u.size);
            const size_t bytes = size > from ? std::min(used, size - from) : 0;
            std::memcpy(packed.data() + g * used, base + from, bytes);
        }
        const auto* f = reinterpret_cast<const GLfloat*>(packed.data());
        const auto* i = reinterpret_cast<const GLint*>(packed.data());
        const auto* ui = reinterpret_cast<const GLuint*>(packed.data());
        if (u.rows > 1) {
            switch (u.columns * 10 + u.rows) {
            case 22: glUniformMatrix2fv(u.location, n, GL_FALSE, f); break;
            case 33: glUniformMatrix3fv(u.location, n, GL_FALSE, f); break;
            case 44: glUniformMatrix4fv(u.location, n, GL_FALSE, f); break;
            case 23: glUniformMatrix2x3fv(u.location, n, GL_FALSE, f); break;
            case 24: glUniformMatrix2x4fv(u.location, n, GL_FALSE, f); break;
            case 32: glUniformMatrix3x2fv(u.location, n, GL_FALSE, f); break;
            case 34: glUniformMatrix3x4fv(u.location, n, GL_FALSE, f); break;
            case 42: glUniformMatrix4x2fv(u.location, n, GL_FALSE, f); break;
            case 43: glUniformMatrix4x3fv(u.location, n, GL_FALSE, f); break;
            default: break;
            }
            continue;
        }
        switch (u.kind * 10 + u.columns) {
        case 1: glUniform1fv(u.location, n, f); break;
        case 2: glUniform2fv(u.location, n, f); break;
        case 3: glUniform3fv(u.location, n, f); break;
        case 4: glUniform4fv(u.location, n, f); break;
        case 11: glUniform1iv(u.location, n, i); break;
        case 12: glUniform2iv(u.location, n, i); break;
        case 13: glUniform3iv(u.location, n, i); break;
        case 14: glUniform4iv(u.location, n, i); break;
        case 21: glUniform1uiv(u.location, n, ui); break;
        case 22: glUniform2uiv(u.location, n, ui); break;
        case 23: glUniform3uiv(u.location, n, ui); break;
        case 24: glUniform4uiv(u.location, n, ui); break;
        default: break;
        }
    }
}

// --- Buffers ---

GfxBufferId GfxConstantBuffer_Create(size_t bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    if (buffer == 0) return 0;
    std::vector<uint8_t> zero(bytes, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes), zero.data(), GL_DYNAMIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void GfxConstantBuffer_Update(GfxBufferId buffer, const void* data, size_t bytes)
{
    if (buffer == 0) return;
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GfxConstantBuffer_Bind(int32_t slot, GfxBufferId buffer)
{
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), buffer);
}

GfxBufferId GfxVertexBuffer_Create(size_t bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    if (buffer == 0) return 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void* GfxVertexBuffer_Map(GfxBufferId buffer, size_t offset, size_t bytes, bool discard)
{
    if (buffer == 0 || bytes == 0) return nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLbitfield access = GL_MAP_WRITE_BIT | (discard ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
    return glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), access);
}

void GfxVertexBuffer_Unmap(GfxBufferId buffer)
{
    if (buffer == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glUnmapBuffer(GL_ARRAY_BUFFER);
}

void GfxBuffer_Destroy(GfxBufferId buffer)
{
    if (buffer == 0) return;
    for (auto& [name, layout] : s_pipe.layouts)
        if (layout.buffer == buffer) layout.stride = -1;
    glDeleteBuffers(1, &buffer);
}

// --- Vertex layouts ---

GfxLayoutId GfxLayout_Create(const GfxVertexElement* elements, int32_t count)
{
    if (count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const GfxVertexElement& e = elements[i];
        if (e.location < 0 || e.location >= 16 || e.components < 1 || e.components > 4 || e.offset < 0) return 0;
    }
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    if (vao == 0) return 0;
    LayoutRecord record;
    record.elements.assign(elements, elements + count);
    s_pipe.layouts[vao] = std::move(record);
    return vao;
}

void GfxLayout_Destroy(GfxLayoutId layout)
{
    if (layout == 0) return;
    if (s_pipe.layout == layout) {
        glBindVertexArray(0);
        s_pipe.layout = 0;
    }
    s_pipe.layouts.erase(layout);
    glDeleteVertexArrays(1, &layout);
}

// --- Fixed-function state ---

void GfxPipeline_SetBlend(const GfxBlendDesc& d)
{
    s_pipe.blend = d;
    if (d.enable) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFuncSeparate(BlendFactor(d.source), BlendFactor(d.destination), BlendFactor(d.sourceAlpha),
                        BlendFactor(d.destinationAlpha));
    glBlendEquationSeparate(BlendOp(d.operation), BlendOp(d.operationAlpha));
    ApplyColourMask(d.writeMask);
}

void GfxPipeline_SetDepthStencil(const GfxDepthStencilDesc& d)
{
    s_pipe.depthStencil = d;
    if (d.depthEnable) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(Comparison(d.depthFunction));
    if (d.stencilEnable) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
    glStencilFunc(Comparison(d.face.function), d.stencilReference, d.stencilReadMask);
    glStencilOp(StencilOp(d.face.failOp), StencilOp(d.face.depthFailOp), StencilOp(d.face.passOp));
    glStencilMask(d.stencilWriteMask);
}

void GfxPipeline_SetRasterizer(const GfxRasterizerDesc& d)
{
    glPolygonMode(GL_FRONT_AND_BACK, d.wireframe ? GL_LINE : GL_FILL);
    // Clockwise on screen (rows running top-down) is front.
    glFrontFace(GL_CW);
    if (d.cull == GFX_CULL_NONE) glDisable(GL_CULL_FACE);
    else {
        glEnable(GL_CULL_FACE);
        glCullFace(d.cull == GFX_CULL_FRONT ? GL_FRONT : GL_BACK);
    }
    glDisable(GL_DEPTH_CLAMP);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_SCISSOR_TEST);
}

GfxSamplerId GfxSampler_Create(const GfxSamplerDesc& d)
{
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    if (sampler == 0) return 0;
    GLenum mag = GL_NEAREST;
    GLenum min = GL_NEAREST_MIPMAP_NEAREST;
    if (d.anisotropic) {
        mag = GL_LINEAR;
        min = GL_LINEAR_MIPMAP_LINEAR;
    } else {
        mag = d.magLinear ? GL_LINEAR : GL_NEAREST;
        if (d.minLinear) min = d.mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        else min = d.mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, d.clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, d.clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, d.mipBias);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, d.minLod);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, d.maxLod);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    // Drain errors so far; anisotropy is optional on a 3.3 context.
    const bool ok = glGetError() == GL_NO_ERROR;
    if (d.anisotropic) {
        glSamplerParameterf(sampler, kMaxAnisotropy, std::max(1.0f, d.maxAnisotropy));
        glGetError();
    }
    if (!ok) {
        glDeleteSamplers(1, &sampler);
        return 0;
    }
    return sampler;
}

void GfxSampler_Destroy(GfxSamplerId sampler)
{
    if (sampler != 0) glDeleteSamplers(1, &sampler);
}

void GfxSampler_BindRange(int32_t first, int32_t count, const GfxSamplerId* samplers)
{
    for (int32_t i = 0; i < count; ++i) glBindSampler(static_cast<GLuint>(first + i), samplers[i]);
}

// --- Targets, viewport, scissor ---

void GfxPipeline_BindTarget(GfxTargetId target)
{
    // Not cached: the texture layer binds framebuffers of its own (resolves,
    // read-back), and GL skips a bind of what is bound already.
    if (target != GFX_TARGET_KEEP) glBindFramebuffer(GL_FRAMEBUFFER, target);
}

bool GfxPipeline_BoundTargetSize(int32_t* width, int32_t* height)
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return false;
    GLint type = GL_NONE;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint w = 0;
    GLint h = 0;
    if (type == GL_RENDERBUFFER) {
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    } else if (type == GL_TEXTURE) {
        GLint level = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    } else {
        return false;
    }
    *width = w;
    *height = h;
    return w > 0 && h > 0;
}

void GfxPipeline_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    s_pipe.viewport[0] = x;
    s_pipe.viewport[1] = y;
    s_pipe.viewport[2] = width;
    s_pipe.viewport[3] = height;
    glViewport(x, y, width, height);
    glDepthRange(0.0, 1.0);
}

void GfxPipeline_GetViewport(int32_t out[4]) { std::memcpy(out, s_pipe.viewport, sizeof(s_pipe.viewport)); }

void GfxPipeline_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
}

void GfxPipeline_SelectDrawBuffer(int32_t index, int32_t count)
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return;  // the window's own has one buffer
    GLenum buffers[8];
    if (index >= 0) {
        buffers[0] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index);
        glDrawBuffers(1, buffers);
        return;
    }
    count = std::clamp(count, 1, 8);
    for (int32_t i = 0; i < count; ++i) buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    glDrawBuffers(count, buffers);
}

void GfxPipeline_Clear(bool clearColour, const float colour[4], bool clearDepth, float depth, bool clearStencil,
                       int32_t stencil)
{
    GLbitfield bits = 0;
    // A GL clear obeys the scissor and the write masks; this one is whole.
    glDisable(GL_SCISSOR_TEST);
    if (clearColour) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(colour[0], colour[1], colour[2], colour[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil) {
        glStencilMask(0xFF);
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits != 0) glClear(bits);
    glEnable(GL_SCISSOR_TEST);
    ApplyColourMask(s_pipe.blend.writeMask);
    glDepthMask(s_pipe.depthStencil.depthWrite ? GL_TRUE : GL_FALSE);
    glStencilMask(s_pipe.depthStencil.stencilWriteMask);
}

// --- Drawing ---

void GfxPipeline_Draw(const GfxDrawCall& call)
{
    if (call.layout == 0 || call.buffer == 0 || call.vertexCount <= 0 || call.stride <= 0) return;
    auto it = s_pipe.layouts.find(call.layout);
    if (it == s_pipe.layouts.end()) return;
    LayoutRecord& layout = it->second;
    if (s_pipe.program != call.program) {
        glUseProgram(call.program);
        s_pipe.program = call.program;
    }
    if (s_pipe.layout != call.layout) {
        glBindVertexArray(call.layout);
        s_pipe.layout = call.layout;
    }
    // Offsets on a whole vertex draw from a later first vertex, so the
    // attribute pointers only change with the buffer or the stride.
    const size_t stride = static_cast<size_t>(call.stride);
    const size_t base = call.byteOffset % stride;
    const GLint first = static_cast<GLint>(call.byteOffset / stride);
    if (layout.buffer != call.buffer || layout.stride != call.stride || layout.base != base) {
        glBindBuffer(GL_ARRAY_BUFFER, call.buffer);
        for (const GfxVertexElement& e : layout.elements) {
            const auto location = static_cast<GLuint>(e.location);
            const void* pointer = reinterpret_cast<const void*>(base + static_cast<size_t>(e.offset));
            glEnableVertexAttribArray(location);
            if (e.type == GFX_ELEMENT_FLOAT)
                glVertexAttribPointer(location, e.components, GL_FLOAT, GL_FALSE, call.stride, pointer);
            else if (e.type == GFX_ELEMENT_UNORM8)
                glVertexAttribPointer(location, e.components, GL_UNSIGNED_BYTE, GL_TRUE, call.stride, pointer);
            else
                glVertexAttribIPointer(location, e.components, GL_UNSIGNED_BYTE, call.stride, pointer);
        }
        layout.buffer = call.buffer;
        layout.stride = call.stride;
        layout.base = base;
    }
    glDrawArrays(Topology(call.primitive), first, call.vertexCount);
}

// --- Test support ---

GfxTargetId GfxTest_CreateTarget(int32_t width, int32_t height)
{
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        GfxTest_DestroyTarget(framebuffer);
        return 0;
    }
    return framebuffer;
}

void GfxTest_DestroyTarget(GfxTargetId target)
{
    if (target == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_STENCIL_ATTACHMENT}) {
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        auto renderbuffer = static_cast<GLuint>(name);
        if (renderbuffer != 0) glDeleteRenderbuffers(1, &renderbuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &target);
}

bool GfxTest_ReadPixels(GfxTargetId target, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out)
{
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}

GfxTextureId GfxTest_CreateTexture(int32_t width, int32_t height, const uint8_t* rgba)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return glGetError() == GL_NO_ERROR ? texture : 0;
}

void GfxTest_DestroyTexture(GfxTextureId texture)
{
    if (texture != 0) glDeleteTextures(1, &texture);
}

void GfxTest_BindTexture(int32_t unit, GfxTextureId texture)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}
