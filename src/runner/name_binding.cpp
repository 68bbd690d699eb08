#include "runner/name_binding.h"

#include "assets/texture_pages.h"
#include "graphics/textures/d3d_texture.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "runtime/variable_names.h"

namespace {

namespace Code = DataLayout::Code;
namespace Function = DataLayout::Function;
namespace List = DataLayout::List;
namespace Texture = DataLayout::Texture;
namespace Variable = DataLayout::Variable;

constexpr uint8_t kOldOpcodeRemap[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                          20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

std::vector<int32_t> s_textureTable;

// A chain can have no more uses than the file has words; a larger count is
// corrupt, and walking it would only revisit words already bound.
void CheckUses(const DataFileView& view, uint32_t uses)
{
    if (uses > view.Size() / 4) view.Fail("use count");
}

// Position of the use word for the chain position `at`.
uint64_t UseWord(const DataFileView& view, int64_t at, int64_t delta)
{
    int64_t word = at + delta;
    if (at < 0 || word < 0 || !view.Contains(static_cast<uint64_t>(word), 4)) view.Fail("use offset");
    return static_cast<uint64_t>(word);
}

int64_t SignExtend(uint32_t value, int bits)
{
    uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    uint32_t v = value & mask;
    if (bits < 32 && (v & (1u << (bits - 1)))) return static_cast<int64_t>(v) - (static_cast<int64_t>(1) << bits);
    return static_cast<int32_t>(v);
}

void BindFunctionUses(const ChunkSpan& c, uint32_t first, uint32_t uses, int32_t index)
{
    CheckUses(c.view, uses);
    int64_t at = first;
    for (uint32_t u = 0; u < uses; ++u) {
        uint64_t word = UseWord(c.view, at, c.newLayout ? 0 : 4);
        uint32_t distance = c.view.U32(word, "use offset");
        uint32_t value = static_cast<uint32_t>(index);
        // A use that takes the function as a value (the push of a function
        // reference) carries the reference tag in its top byte.
        if (c.newLayout && word >= 4 && c.view.U16(word - 4, "use offset") == 0xFFF5) value |= 0x05000000;
        DataFile_PatchU32(c.data, word, value);
        at += static_cast<int32_t>(distance);
    }
}

void BindVariableUses(const ChunkSpan& c, uint32_t first, uint32_t uses, int32_t id)
{
    CheckUses(c.view, uses);
    int64_t at = first;
    for (uint32_t u = 0; u < uses; ++u) {
        uint64_t word = UseWord(c.view, at, 4);
        uint32_t old = c.view.U32(word, "use offset");
        int64_t distance = SignExtend(old, c.newLayout ? 28 : 29);
        DataFile_PatchU32(c.data, word, (old & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu));
        at += distance;
    }
}

}  // namespace

uint8_t Code_RemapOldOpcode(uint8_t oldTopByte) { return kOldOpcodeRemap[oldTopByte & 0x1F]; }

uint32_t Code_OperandSize(uint32_t dataType)
{
    switch (dataType) {
    case 0:
    case 3: return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: return 4;
    default: return 0;
    }
}

bool FUNC_Load(const ChunkSpan& c)
{
    const DataFileView& v = c.view;
    uint32_t end = c.payload + c.length;
    uint32_t records;
    uint32_t first;
    if (c.newLayout) {
        records = v.Count(c.payload, Function::kSize, end, "function count");
        first = c.payload + Function::kNewFirstRecord;
    } else {
        records = c.length / Function::kSize;
        first = c.payload;
    }
    for (uint32_t r = 0; r < records; ++r) {
        uint32_t record = first + r * Function::kSize;
        const char* name = v.String(v.U32(record + Function::kName, "function name"), "function name");
        uint32_t uses = v.U32(record + Function::kUses, "function uses");
        uint32_t firstUse = v.U32(record + Function::kFirstUse, "function first use");
        int32_t index = -1;
        if (name == nullptr || !Function_Find(name, &index) || index < 0)
            throw NameBindingFailure{"Error on load\nUnable to find function %s\n", name ? name : "<null>"};
        BindFunctionUses(c, firstUse, uses, index);
    }
    return true;
}

bool VARI_Load(const ChunkSpan& c)
{
    const DataFileView& v = c.view;
    if (c.length < Variable::kMinimumSize) {
        Variable_ResetNameTables(0, 0);
        return false;
    }
    uint32_t end = c.payload + c.length;
    if (c.newLayout) {
        // The instance count at +4 sizes nothing here: the names are counted.
        auto globals = static_cast<int32_t>(v.U32(c.payload + Variable::kGlobalCount, "global count"));
        int32_t names = static_cast<int32_t>((c.length - Variable::kNewFirstRecord + Variable::kNewSize - 1) /
                                             Variable::kNewSize);
        // The globals are among the names listed; a larger count would only
        // size the tables from a corrupt field.
        if (globals < 0 || globals > names) v.Fail("global count");
        Variable_ResetNameTables(globals, names);
        for (uint32_t record = c.payload + Variable::kNewFirstRecord; record + Variable::kNewSize <= end;
             record += Variable::kNewSize) {
            uint32_t nameOffset = v.U32(record + Variable::kName, "variable name");
            if (nameOffset == 0) break;
            const char* name = v.String(nameOffset, "variable name");
            int32_t id = Variable_FindOrAdd(name);
            if (id < 0) throw NameBindingFailure{"Error on load\nUnable to find variable %s\n", name};
            BindVariableUses(c, v.U32(record + Variable::kNewFirstUse, "variable first use"),
                             v.U32(record + Variable::kNewUses, "variable uses"), id);
        }
    } else {
        for (uint32_t record = c.payload; record + Variable::kOldSize <= end; record += Variable::kOldSize) {
            const char* name = v.String(v.U32(record + Variable::kName, "variable name"), "variable name");
            int32_t id = name ? Variable_FindOrAddCompiledName(name) : -1;
            if (id < 0) throw NameBindingFailure{"Error on load\nUnable to find variable %s\n", name ? name : "<null>"};
            BindVariableUses(c, v.U32(record + Variable::kOldFirstUse, "variable first use"),
                             v.U32(record + Variable::kOldUses, "variable uses"), id);
        }
    }
    return true;
}

void CODE_Walk(const ChunkSpan& c)
{
    const DataFileView& v = c.view;
    uint32_t count = v.Count(c.payload, 4, c.payload + c.length, "code count");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = v.U32(c.payload + List::EntryAt(i), "code entry");
        uint32_t length = v.U32(entry + Code::kLength, "code length");
        if (length == 0) continue;
        uint64_t start;
        if (c.newLayout) {
            if (v.U32(entry + Code::kShared, "code share flag") != 0) continue;
            int64_t s = static_cast<int64_t>(entry) + Code::kPosition + v.I32(entry + Code::kPosition, "code position");
            if (s < 0) v.Fail("code position");
            start = static_cast<uint64_t>(s);
        } else {
            start = static_cast<uint64_t>(entry) + Code::kOldCode;
        }
        v.Require(start, length, "code length");
        uint64_t end = start + length;
        for (uint64_t at = start; at + 4 <= end;) {
            uint32_t word = v.U32(at, "code");
            auto top = static_cast<uint8_t>(word >> 24);
            if (!c.newLayout) {
                uint8_t opcode = Code_RemapOldOpcode(top);
                uint32_t rewritten = (word & 0xE0FFFFFFu) | (static_cast<uint32_t>(opcode) << 24);
                if (opcode == 21) rewritten = (rewritten & 0xFFFF00FFu) | (static_cast<uint32_t>(top - 16) & 0xFF) << 8;
                DataFile_PatchU32(c.data, at, rewritten);
            }
            at += 4;
            if (top & 0x40) at += Code_OperandSize((word >> 16) & 0xF);
        }
    }
}

bool TXTR_Load(const ChunkSpan& c)
{
    const DataFileView& v = c.view;
    s_textureTable.clear();
    uint32_t count = v.Count(c.payload, 4, c.payload + c.length, "texture count");
    s_textureTable.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = v.U32(c.payload + List::EntryAt(i), "texture entry");
        v.Require(entry, Texture::kSize, "texture entry");
        uint32_t flags = v.U32(entry + Texture::kFlags, "texture flags");
        auto mipLevels = static_cast<int32_t>(v.U32(entry + Texture::kMipLevels, "texture entry"));
        uint32_t imageSize = v.U32(entry + Texture::kImageSize, "texture size");
        auto width = static_cast<int16_t>(v.U32(entry + Texture::kWidth, "texture width"));
        auto height = static_cast<int16_t>(v.U32(entry + Texture::kHeight, "texture height"));
        auto pageNumber = static_cast<int32_t>(v.U32(entry + Texture::kPageNumber, "texture entry"));
        uint32_t imageOffset = v.U32(entry + Texture::kImage, "texture data");
        const uint8_t* image = nullptr;
        if (imageOffset != 0) {
            v.Require(imageOffset, imageSize, "texture data");
            image = v.Data() + imageOffset;
        }
        int32_t index = GR_Texture_CreateFromImage(image, image ? imageSize : 0, (flags & 1) != 0);
        s_textureTable.push_back(index);
        TextureRecord* record = GR_Texture_GetRecord(index);
        if (record == nullptr) continue;
        record->txtrNumber = static_cast<int32_t>(i);
        record->pageNumber = pageNumber;
        record->mipLevels = mipLevels;
        if (record->texture == nullptr) {
            // Its pixels come later: the entry gives the page's size.
            record->width = record->deviceWidth = width;
            record->height = record->deviceHeight = height;
            record->inverseWidth = width != 0 ? 1.0f / width : 0.0f;
            record->inverseHeight = height != 0 ? 1.0f / height : 0.0f;
        } else if (mipLevels != 0) {
            record->texture->flags |= TEX_MIPS_WANTED;
            record->texture->mipCount = mipLevels;
        }
    }
    return true;
}

void TPAG_Rewrite(const DataFileView& view, uint8_t* data, uint32_t tpag, uint32_t length)
{
    uint32_t count = view.Count(tpag, 4, static_cast<uint64_t>(tpag) + length, "texture page count");
    auto n = static_cast<int32_t>(s_textureTable.size());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = view.U32(tpag + List::EntryAt(i), "texture page entry");
        const uint64_t numberAt = static_cast<uint64_t>(entry) + DataLayout::TexturePage::kTextureNumber;
        auto t = static_cast<int16_t>(view.U16(numberAt, "texture page number"));
        if (t < 0 || t >= n) {
            g_pErrorConsole->Output("what!!!!\n");
            continue;
        }
        auto index = static_cast<uint16_t>(s_textureTable[static_cast<size_t>(t)] & 0xFFFF);
        data[numberAt] = static_cast<uint8_t>(index & 0xFF);
        data[numberAt + 1] = static_cast<uint8_t>(index >> 8);
    }
}

const std::vector<int32_t>& Texture_Table() { return s_textureTable; }
void Texture_ClearTable() { s_textureTable.clear(); }
