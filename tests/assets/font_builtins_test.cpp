// The font and text built-ins as scripts call them: references, the
// refusals with their texts, the range check, measuring, and the effect
// parameters and SDF set-up they reach.
#include "assets/fonts/font_builtins.h"

#include <gtest/gtest.h>

#include "font_test_support.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_manager.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"
#include "support/runtime_fixture.h"

namespace brennik::test {
namespace {

class FontBuiltinsTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        Function_Clear();
        Font_RegisterResourceBuiltins();
        Font_RegisterGraphicsBuiltins();
    }
    void TearDown() override
    {
        Function_Clear();
        FontTest::TearDown();
    }
    static Value Font(int32_t index) { return Value::Ref(REFTYPE_FONT, index); }
};

TEST_F(FontBuiltinsTest, DeletedFontsAndIndexesOutOfRange)
{
    UseFont(HandFont(Letters("ab ")));
    Value added = CallByName("font_add", {Value::String("DejaVuSans.ttf"), Value::Real(12), Value::Bool(false),
                                          Value::Bool(false), Value::Real(32), Value::Real(127)});
    ASSERT_EQ(RValue_Kind(added.get()), VALUE_REF);
    EXPECT_EQ(Ref_Index(added.get()), 1);
    Value failed = CallByName("font_add", {Value::String("missing.ttf"), Value::Real(12), Value::Bool(false),
                                           Value::Bool(false), Value::Real(32), Value::Real(127)});
    EXPECT_EQ(Ref_Index(failed.get()), -1);

    EXPECT_EQ(RaisedByName("font_delete", {Font(1)}), "");
    Value name = CallByName("font_get_name", {Font(1)});
    EXPECT_STREQ(RValue_TextOrEmpty(name.get()), "<undefined>");
    Value first = CallByName("font_get_first", {Font(1)});
    EXPECT_DOUBLE_EQ(first->real, -1);
    EXPECT_EQ(RaisedByName("font_get_first", {Font(1)}), "");
    EXPECT_EQ(RaisedByName("font_delete", {Font(1)}), "Trying to delete non-existing font.");
    EXPECT_NE(RaisedByName("font_get_size", {Font(2)}).find("invalid reference to (font) - requested 2 max is 2"),
              std::string::npos);
    EXPECT_EQ(RaisedByName("font_exists", {Font(7)}), "");
}

TEST_F(FontBuiltinsTest, ReplacingFromAMissingSpriteIsRefused)
{
    UseFont(HandFont(Letters("ab ")));
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 8;
    sprite->m_frameCount = 1;
    entries.push_back(std::make_unique<TexturePageEntry>(
        TexturePageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(page)}));
    TexturePageEntry_Register(entries.back().get());
    sprite->m_frames.push_back(entries.back().get());
    ASSERT_EQ(Sprite_Append(sprite, "spr_zero"), 0);

    EXPECT_EQ(RaisedByName("font_replace_sprite", {Font(0), Value::Ref(REFTYPE_SPRITE, 5), Value::Real(65),
                                                   Value::Bool(true), Value::Real(0)}),
              "Trying to replace font from non-existing sprite.")
        << "a sprite with the font's index exists, yet the named one does not";
    Value replaced = CallByName("font_replace_sprite", {Font(0), Value::Ref(REFTYPE_SPRITE, 0), Value::Real(65),
                                                         Value::Bool(true), Value::Real(0)});
    EXPECT_DOUBLE_EQ(replaced->real, 1);
    EXPECT_STREQ(Font_GetName(0), "fnt_test") << "the slot keeps its name";
    EXPECT_EQ(Font_Lookup(0)->m_sprite, 0);
    Font_Restore(0);
    EXPECT_EQ(Font_Lookup(0)->m_sprite, 0) << "the replacement took over the data file's entry";
    EXPECT_EQ(RaisedByName("font_add_sprite", {Value::Ref(REFTYPE_SPRITE, 3), Value::Real(65), Value::Bool(true),
                                               Value::Real(0)}),
              "Trying to create font from non-existing sprite.");
}

TEST_F(FontBuiltinsTest, MeasuringThroughTheBuiltins)
{
    UseFont(HandFont(Letters("ab ")));
    Value width = CallByName("string_width", {Value::String("ab\naab")});
    EXPECT_DOUBLE_EQ(width->real, 30);
    Value wrapped = CallByName("string_width_ext", {Value::String("aaa bbb"), Value::Real(-1), Value::Real(50)});
    EXPECT_DOUBLE_EQ(wrapped->real, 30);
    Value height = CallByName("string_height_ext", {Value::String("aaa bbb"), Value::Real(-1), Value::Real(50)});
    EXPECT_DOUBLE_EQ(height->real, 40);
    Value number = CallByName("string_width", {Value::Real(12)});
    EXPECT_DOUBLE_EQ(number->real, 0) << "no glyphs for the digits, and no fallback";
}

TEST_F(FontBuiltinsTest, EffectStructsKeepTheirRangesAndAbsentKeys)
{
    const FontEffects fresh;
    EXPECT_EQ(fresh.outlineColour, 4294967295u);
    EXPECT_EQ(fresh.dropShadowColour, 4278190080u);

    FontEffects fx;
    fx.glowEnd = 12;
    Value holder;
    KVObjectBase* object = Struct_CreatePlain(holder.get());
    RValue_SetReal(Struct_GetOrAddMember(object, "thickness"), 40);
    RValue_SetReal(Struct_GetOrAddMember(object, "glowStart"), -5);
    RValue_SetReal(Struct_GetOrAddMember(object, "coreColor"), 255);
    RValue_SetReal(Struct_GetOrAddMember(object, "dropShadowEnable"), 1);
    RValue_SetReal(Struct_GetOrAddMember(object, "dropShadowOffsetX"), -300);
    Font_SetEffects(&fx, object);
    EXPECT_FLOAT_EQ(fx.thickness, 32);
    EXPECT_FLOAT_EQ(fx.glowStart, 0);
    EXPECT_FLOAT_EQ(fx.glowEnd, 12) << "no glowEnd key: unchanged";
    EXPECT_EQ(fx.coreColour, 255u) << "the American spelling is read too";
    EXPECT_TRUE(fx.dropShadowEnabled);
    EXPECT_FLOAT_EQ(fx.dropShadowOffsetX, -300) << "offsets keep any value";
}

TEST_F(FontBuiltinsTest, AUserShaderTakesOverSdfTextAndItsShadow)
{
    CFontBK* font = UseFont(HandFont(Letters("ab ")));
    font->m_sdfEnabled = true;
    font->m_sdfSpread = 4;
    font->m_effects.enabled = true;
    font->m_effects.dropShadowEnabled = true;
    EXPECT_TRUE(Font_NeedsShadowPass(font, nullptr));
    FontEffects plain;
    EXPECT_FALSE(Font_NeedsShadowPass(font, &plain)) << "the given effects decide";

    ShaderAsset asset;
    asset.name = "sh_user";
    Shader_SetCurrent(&asset);
    EXPECT_FALSE(Font_NeedsShadowPass(font, nullptr));
    Font_BeginSDFShader(font, false, nullptr);
    EXPECT_EQ(Font_ActiveSDFKind(), -1) << "the user shader draws the text";
    Shader_SetCurrent(nullptr);
}

}  // namespace
}  // namespace brennik::test
