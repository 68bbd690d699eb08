#include "graphics/shaders/shader_assets.h"

#include "graphics/shaders/shader_manager.h"
#include "runtime/console.h"

namespace {

std::vector<ShaderAsset*> s_assets;

}  // namespace

void Shader_FreeAssets()
{
    Shader_ClearCurrent();
    for (ShaderAsset* asset : s_assets) delete asset;
    s_assets.clear();
}

void Shader_ReplaceAssets(std::vector<ShaderAsset*> assets)
{
    Shader_FreeAssets();
    s_assets = std::move(assets);
    for (ShaderAsset* asset : s_assets) {
        if (asset == nullptr) continue;
        Shader_Prepare(asset);
        if (asset->gpuIndex < 0 && !asset->hasCompileText) {
            g_pDebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                    asset->name.c_str());
            asset->hasCompileText = true;
            asset->compileText = "Invalid shader";
        }
    }
}

ShaderAsset* Shader_Lookup(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_assets.size())) return nullptr;
    return s_assets[static_cast<size_t>(index)];
}

bool Shader_Exists(int32_t index) { return Shader_Lookup(index) != nullptr; }
int32_t Shader_Count() { return static_cast<int32_t>(s_assets.size()); }

int32_t Shader_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_assets.size(); ++i)
        if (s_assets[i] != nullptr && s_assets[i]->name == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Shader_GetName(int32_t index)
{
    const ShaderAsset* asset = Shader_Lookup(index);
    return asset != nullptr ? asset->name.c_str() : "<undefined>";
}

void Shader_ListIndexes(std::vector<int32_t>* out)
{
    for (size_t i = 0; i < s_assets.size(); ++i)
        if (s_assets[i] != nullptr) out->push_back(static_cast<int32_t>(i));
}
