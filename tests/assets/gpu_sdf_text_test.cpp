// SDF text's shader set-up on the headless device with the data-file
// writer's three SDF shaders: which shader each pass uses, the distance
// scale "bk_SDF_Dist_UV", the shadow pass, and the sampler filters put back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/fonts/font.h"
#include "assets/fonts/text_draw.h"
#include "assets/texture_pages.h"
#include "datafile_writer.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_manager.h"
#include "support/gpu_fixture.h"

namespace brennik::test {
namespace {

using datafile::DataFileWriter_SdfShaders;
using datafile::kSdfShaderCount;
using datafile::SdfShaderSource;

class GpuSdfText : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
        DrawState_Reset();
    }
    void TearDown() override
    {
        Font_EndSDFShader();
        Shader_SetCurrent(nullptr);
        GR_Shader_Reset();
        Shader_FreeAssets();
        Font_InitSDFShaders();  // forgets the freed shaders
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
        DrawState_Reset();
    }

    static void LoadWriterShaders()
    {
        std::vector<ShaderAsset*> assets;
        for (int i = 0; i < kSdfShaderCount; ++i) {
            const SdfShaderSource& source = DataFileWriter_SdfShaders()[i];
            auto* asset = new ShaderAsset;
            asset->name = source.name;
            asset->vertexField = 100;
            asset->pixelField = 200;
            asset->hasGlsl = true;
            asset->vertexGlsl = source.vertexGlsl;
            asset->fragmentGlsl = source.fragmentGlsl;
            asset->type = 2;
            asset->attributes = {"POSITION", "COLOR", "TEXCOORD0"};
            asset->index = i;
            assets.push_back(asset);
        }
        Shader_ReplaceAssets(std::move(assets));
        Font_InitSDFShaders();
    }

    static std::vector<float> Uniform(int kind, const char* name, int count)
    {
        const int32_t handle = GR_Shader_FindUniform(Shader_Lookup(kind), name);
        const uint8_t* bytes = GR_Shader_UniformBytes(handle);
        std::vector<float> out(static_cast<size_t>(count));
        if (bytes != nullptr) std::memcpy(out.data(), bytes, sizeof(float) * static_cast<size_t>(count));
        return out;
    }
};

TEST_F(GpuSdfText, EachPassSetsItsShaderAndPutsTheFiltersBack)
{
    GPU_START_OR_SKIP(64, 64);
    ASSERT_TRUE(GR_D3D_StartFrame());
    LoadWriterShaders();
    for (int i = 0; i < kSdfShaderCount; ++i) {
        ASSERT_NE(Shader_Lookup(i), nullptr);
        EXPECT_FALSE(Shader_Lookup(i)->hasCompileText) << Shader_Lookup(i)->compileText;
    }
    std::vector<uint8_t> pixels(256 * 64 * 4, 0);
    CFontBK font;
    font.m_textureIndex = GR_Texture_Create(256, 64, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    font.m_sdfEnabled = true;
    font.m_sdfSpread = 8;

    const int32_t stage = std::max(0, Shader_BaseTextureStage());
    RenderStateManager::SetSamplerState(stage, SS_MAGFILTER, 0);
    RenderStateManager::SetSamplerState(stage, SS_MINFILTER, 0);

    Font_BeginSDFShader(&font, false, nullptr);
    EXPECT_EQ(Font_ActiveSDFKind(), 0) << "no effects: the plain shader";
    EXPECT_EQ(Uniform(0, "bk_SDF_Dist_UV", 2), (std::vector<float>{256 * 0.4f / 8, 64 * 0.4f / 8}));
    EXPECT_EQ(RenderStateManager::GetSamplerState(stage, SS_MAGFILTER), 1u) << "linear while drawing";
    Font_EndSDFShader();
    EXPECT_EQ(Font_ActiveSDFKind(), -1);
    EXPECT_EQ(RenderStateManager::GetSamplerState(stage, SS_MAGFILTER), 0u) << "put back";
    EXPECT_EQ(RenderStateManager::GetSamplerState(stage, SS_MINFILTER), 0u);

    // With a drop shadow: a shadow pass through the blur shader, then the
    // effects shader.
    font.m_effects.enabled = true;
    font.m_effects.dropShadowEnabled = true;
    ASSERT_TRUE(Font_NeedsShadowPass(&font, nullptr));
    Font_BeginSDFShader(&font, true, nullptr);
    EXPECT_EQ(Font_ActiveSDFKind(), 2);
    Font_EndSDFShader();
    Font_BeginSDFShader(&font, false, nullptr);
    EXPECT_EQ(Font_ActiveSDFKind(), 1);
    EXPECT_EQ(Uniform(1, "bk_SDF_Dist_UV", 2), (std::vector<float>{256 * 0.4f / 8, 64 * 0.4f / 8}));
    Font_EndSDFShader();
    EXPECT_EQ(RenderStateManager::GetSamplerState(stage, SS_MINFILTER), 0u);
}

}  // namespace
}  // namespace brennik::test
