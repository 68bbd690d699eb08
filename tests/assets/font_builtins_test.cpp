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
#include "runtime/array.h"
#include "runtime/struct_object.h"
#include "runtime/struct_reflection.h"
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

// A member of a struct value (null when absent).
RValue* Member(const Value& v, const char* name)
{
    if (RValue_Kind(v.get()) != VALUE_OBJECT) return nullptr;
    return Struct_FindMember(v.get()->obj, name);
}
int32_t MemberCount(RValue* v)
{
    return v != nullptr && (v->kind & KIND_MASK) == VALUE_OBJECT ? Reflection_NamesCount(v->obj) : -1;
}

TEST_F(FontBuiltinsTest, InfoListsTheFontAndEveryGlyph)
{
    std::vector<HandGlyph> glyphs = Letters("a ");
    glyphs.push_back(HandGlyph{0});
    glyphs.push_back(HandGlyph{'V', 8, 12, 10, 0, 0, {{'A', -2}, {'T', -1}}});
    CFontBK* font = UseFont(HandFont(glyphs));
    font->m_name = "Test Sans";
    font->m_size = 14;
    font->m_ascender = 11;

    Value info = CallByName("font_get_info", {Font(0)});
    ASSERT_NE(Member(info, "glyphs"), nullptr);
    EXPECT_STREQ(RValue_TextOrEmpty(Member(info, "name")), "Test Sans");
    EXPECT_DOUBLE_EQ(RValue_ToReal(Member(info, "size")), 14);
    EXPECT_DOUBLE_EQ(RValue_ToReal(Member(info, "ascender")), 11);
    EXPECT_DOUBLE_EQ(RValue_ToReal(Member(info, "texture")), page);
    EXPECT_EQ(RValue_Kind(Member(info, "freetype")), VALUE_BOOL);
    EXPECT_EQ(Ref_Index(Member(info, "spriteIndex")), -1) << "no sprite: all 32 bits set";
    RValue* params = Member(info, "effectParams");
    ASSERT_NE(params, nullptr);
    EXPECT_DOUBLE_EQ(RValue_ToReal(Struct_FindMember(params->obj, "outlineColour")), 4294967295.0);
    EXPECT_EQ(MemberCount(params), 18) << "every effect key but the switch";

    RValue* table = Member(info, "glyphs");
    RValue* np = Struct_FindMember(table->obj, "NP0");
    ASSERT_NE(np, nullptr) << "character 0 is named by its position";
    RValue* v = Struct_FindMember(table->obj, "V");
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(RValue_ToReal(Struct_FindMember(v->obj, "x")), 16 + 30) << "the page entry's x is added";
    EXPECT_DOUBLE_EQ(RValue_ToReal(Struct_FindMember(v->obj, "y")), 4);
    RValue* kerning = Struct_FindMember(v->obj, "kerning");
    ASSERT_NE(kerning, nullptr);
    ASSERT_EQ(Array_Length(kerning->arr), 4);
    EXPECT_DOUBLE_EQ(Array_ElementAt(kerning->arr, 0)->real, 'A');
    EXPECT_DOUBLE_EQ(Array_ElementAt(kerning->arr, 1)->real, -2);
    EXPECT_EQ(Struct_FindMember(Struct_FindMember(table->obj, "a")->obj, "kerning"), nullptr) << "no pairs";

    font->m_sprite = 0;
    Value sprite = CallByName("font_get_info", {Font(0)});
    RValue* a = Struct_FindMember(Member(sprite, "glyphs")->obj, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MemberCount(a), 1) << "a sprite font's glyph holds only its char";
    EXPECT_DOUBLE_EQ(RValue_ToReal(Struct_FindMember(a->obj, "char")), 8) << "the record's width field";
}

TEST_F(FontBuiltinsTest, TexturesAndCoordinatesOfAFont)
{
    UseFont(HandFont(Letters("ab")));
    Value texture = CallByName("font_get_texture", {Font(0)});
    ASSERT_EQ(RValue_Kind(texture.get()), VALUE_PTR);
    EXPECT_EQ(texture.get()->ptr, static_cast<void*>(entries.back().get())) << "its known entry";
    Value uvs = CallByName("font_get_uvs", {Font(0)});
    ASSERT_EQ(RValue_Kind(uvs.get()), VALUE_ARRAY);
    EXPECT_DOUBLE_EQ(Array_ElementAt(uvs.get()->arr, 0)->real, 16 / 256.0);
    EXPECT_DOUBLE_EQ(Array_ElementAt(uvs.get()->arr, 3)->real, 44 / 64.0);
    Value cached = CallByName("font_cache_glyph", {Font(0), Value::Real('b')});
    EXPECT_DOUBLE_EQ(RValue_ToReal(Member(cached, "x")), 16 + 10);

    Font_Delete(0);
    for (const char* name : {"font_get_texture", "font_get_uvs"})
        EXPECT_EQ(RaisedByName(name, {Font(0)}), "trying to get texture from non-existing font") << name;
    EXPECT_EQ(RaisedByName("font_cache_glyph", {Font(0), Value::Real('a')}),
              "trying to get texture from non-existing font");
}

TEST_F(FontBuiltinsTest, SdfRowsRefuseMissingAndNonFileFonts)
{
    UseFont(HandFont(Letters("ab")));
    EXPECT_EQ(RaisedByName("font_enable_sdf", {Font(0), Value::Bool(true)}),
              "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts "
              "added using font_add()");
    EXPECT_EQ(RaisedByName("font_sdf_spread", {Font(0), Value::Real(4)}),
              "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
    Value added = CallByName("font_add", {Value::String("DejaVuSans.ttf"), Value::Real(12), Value::Bool(false),
                                          Value::Bool(false), Value::Real(32), Value::Real(127)});
    const Value file = Font(Ref_Index(added.get()));
    CFontBK* font = Font_Lookup(Ref_Index(added.get()));
    ASSERT_NE(font, nullptr);
    const struct {
        int32_t spread;
        int32_t stored;
        bool printed;
    } cases[] = {{1, 8, true}, {33, 8, true}, {2, 2, false}, {32, 32, false}};
    for (const auto& c : cases) {
        FontConsole().clear();
        EXPECT_EQ(RaisedByName("font_sdf_spread", {file, Value::Real(c.spread)}), "");
        EXPECT_EQ(font->m_sdfSpread, c.stored) << c.spread;
        EXPECT_EQ(FontConsole(), c.printed ? "font_sdf_spread() - specified spread value " + std::to_string(c.spread) +
                                                 " out of range (must be between 2 and 32)\n"
                                           : "")
            << c.spread;
    }

    Font_Delete(0);
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } missing[] = {
        {"font_enable_sdf", {Font(0), Value::Bool(true)}, "font_enable_sdf() - font not found"},
        {"font_get_sdf_enabled", {Font(0)}, "font_get_sdf_enabled() - font not found"},
        {"font_sdf_spread", {Font(0), Value::Real(4)}, "font_sdf_spread() - font not found"},
        {"font_get_sdf_spread", {Font(0)}, "font_get_sdf_spread() - font not found"},
        {"font_enable_effects", {Value::Real(0), Value::Bool(true)}, "font_enable_effects() - font not found"},
    };
    for (const auto& m : missing) EXPECT_EQ(RaisedByName(m.name, m.args), m.message) << m.name;
}

TEST_F(FontBuiltinsTest, EffectsFromAStructChangeOnlyItsKeys)
{
    CFontBK* font = UseFont(HandFont(Letters("ab")));
    Value holder;
    KVObjectBase* object = Struct_CreatePlain(holder.get());
    RValue_SetReal(Struct_GetOrAddMember(object, "glowColor"), 255);
    const FontEffects before = font->GetEffects();
    CallByName("font_enable_effects", {Value::Real(0), Value::Bool(true), holder});
    const FontEffects& after = font->GetEffects();
    EXPECT_TRUE(after.enabled);
    EXPECT_EQ(after.glowColour, 255u);
    EXPECT_EQ(after.coreColour, before.coreColour);
    EXPECT_EQ(after.outlineColour, before.outlineColour);
    EXPECT_FLOAT_EQ(after.glowEnd, before.glowEnd);
}

TEST_F(FontBuiltinsTest, TheTextStateRows)
{
    UseFont(HandFont(Letters("ab")));
    CallByName("draw_set_font", {Font(0)});
    Value current = CallByName("draw_get_font");
    EXPECT_EQ(RValue_Kind(current.get()), VALUE_REF);
    EXPECT_EQ(Ref_Index(current.get()), 0);
    EXPECT_EQ(RaisedByName("draw_set_font", {Value::Real(9)}), "") << "not checked against the table";
    EXPECT_EQ(Ref_Index(CallByName("draw_get_font").get()), -1) << "the text layer keeps no unknown font";
    CallByName("draw_set_halign", {Value::Real(2)});
    CallByName("draw_set_valign", {Value::Real(1)});
    EXPECT_DOUBLE_EQ(CallByName("draw_get_halign")->real, 2);
    EXPECT_DOUBLE_EQ(CallByName("draw_get_valign")->real, 1);
}

}  // namespace
}  // namespace brennik::test
