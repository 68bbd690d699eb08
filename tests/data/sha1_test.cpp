#include "data/maths/sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/buffers/buffer_codecs.h"

namespace {

std::string Sha1Of(const std::string& text, size_t pieceSize)
{
    Sha1Context c;
    Sha1_Begin(&c);
    for (size_t at = 0; at < text.size(); at += pieceSize)
        Sha1_Add(&c, text.data() + at, std::min(pieceSize, text.size() - at));
    EXPECT_EQ(Sha1_Finish(&c), 1);
    return Sha1_Hex(c);
}

}  // namespace

TEST(Sha1Test, PublishedDigestsWhateverThePieces)
{
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the block, so padding takes a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // Exactly one block, and one byte short of the padding boundary.
        {std::string(64, 'x'), ""},
        {std::string(55, 'x'), ""},
    };
    for (const Case& c : cases) {
        const std::string whole = Sha1Of(c.input, c.input.size() + 1);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{2048}})
            EXPECT_EQ(Sha1Of(c.input, piece), whole) << c.input.size() << " in pieces of " << piece;
        if (*c.hex != '\0') {
            EXPECT_EQ(whole, c.hex) << c.input.size();
            // The one-shot digest of the buffers is the same SHA-1.
            EXPECT_EQ(Digest_SHA1Hex(c.input.data(), c.input.size()), c.hex);
        }
    }
    // Two pieces (a wrapped buffer range) hash as one.
    EXPECT_EQ(Digest_SHA1Hex("a", 1, "bc", 2), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1Test, AddingAfterTheFinishCorruptsTheContext)
{
    Sha1Context c;
    Sha1_Begin(&c);
    Sha1_Add(&c, "abc", 3);
    ASSERT_EQ(Sha1_Finish(&c), 1);
    // Finishing again answers 1 and keeps the digest.
    EXPECT_EQ(Sha1_Finish(&c), 1);
    EXPECT_EQ(Sha1_Hex(c), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Adding nothing is no addition.
    Sha1_Add(&c, "", 0);
    EXPECT_EQ(c.corrupted, 0);
    Sha1_Add(&c, "d", 1);
    EXPECT_EQ(c.corrupted, 1);
    EXPECT_EQ(Sha1_Finish(&c), 0);
    EXPECT_EQ(Sha1_Hex(c), "");
    uint8_t bytes[20];
    Sha1_Begin(&c);
    Sha1_Add(&c, "abc", 3);
    Sha1_Finish(&c);
    Sha1_Digest(c, bytes);
    EXPECT_EQ(bytes[0], 0xa9);
    EXPECT_EQ(bytes[19], 0x9d);
}

TEST(Sha1Test, LengthOverflowCorrupts)
{
    Sha1Context c;
    Sha1_Begin(&c);
    c.lengthLow = 0xFFFFFFF8u;
    c.lengthHigh = 0xFFFFFFFFu;
    Sha1_Add(&c, "a", 1);
    EXPECT_EQ(c.corrupted, 1);
    EXPECT_EQ(Sha1_Finish(&c), 0);
}

TEST(Md5DigestTest, PiecesHashAsTheWhole)
{
    Md5Digest empty;
    EXPECT_EQ(empty.FinishHex(), "d41d8cd98f00b204e9800998ecf8427e");
    // Finished once: no second answer.
    EXPECT_EQ(empty.FinishHex(), "");
    const std::string text(5000, 'q');
    Md5Digest pieces;
    for (size_t at = 0; at < text.size(); at += 2048) pieces.Add(text.data() + at, std::min<size_t>(2048, text.size() - at));
    EXPECT_EQ(pieces.FinishHex(), Digest_MD5Hex(text.data(), text.size()));
    EXPECT_EQ(Digest_MD5Hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
}
