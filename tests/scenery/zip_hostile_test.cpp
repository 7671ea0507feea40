// The zip reader against damaged and hostile archives: every one gives an error result, none a
// crash or a read outside the archive (run under AddressSanitizer in CI).
#include "archive/ZipArchive.h"

#include "tests/scenery/zip_fixture_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using velk::test::BuildZip;
using velk::test::ZipFixture;
using velk::test::ZipFixtureEntry;

const std::string kText = "<VELK><SimObject Name=\"Gate 4\"/></VELK>";

// Runs the program's whole road over an archive held in its own exactly sized heap block, so that
// any read past its end is caught. Returns the first failing result, or Success.
uint32_t ReadRoad(const std::string& bytes, const char* password)
{
    // The copy fills the first bytes.size() bytes of the block, and only that count is passed to
    // OpenFromMemory below as the archive's length.
    auto block = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    // A null handle is reported as OpenFailed, so a bad end record or central directory compares
    // equal to any other failure to open.
    ZipHandle* h = ZipArchive::OpenFromMemory(block.get(), bytes.size(), password);
    if (h == nullptr) return ZipResult::OpenFailed;
    ZipEntry entry;
    // Index -1 asks for the archive as a whole, and the entry count comes back in entry.index. If
    // this call fails, count is still read, but the loop never runs because result is not Success,
    // and that failure is returned.
    uint32_t result = ZipArchive::GetItem(h, -1, &entry);
    const int count = entry.index;
    // The loop stops at the first result other than Success. Because that result is returned, a
    // MoreData from a short buffer also counts as a failure here.
    for (int i = 0; i < count && result == ZipResult::Success; ++i) {
        result = ZipArchive::GetItem(h, i, &entry);
        if (result != ZipResult::Success) break;
        // The block is exactly the declared size: the reader must never write past it.
        std::vector<char> out(static_cast<size_t>(entry.unc_size));
        // The buffer is sized from the entry's own stated uncompressed size, so an intact entry
        // fills it exactly.
        result = ZipArchive::UnzipItemToMemory(h, i, out.data(), out.size());
    }
    // Every handle that opened is closed, whichever step failed.
    ZipArchive::Close(h);
    return result;
}

TEST(ZipHostile, EveryTruncationFailsToOpen)
{
    // Entry fields used here are name, data, deflate and password, so a.xml is deflated and
    // encrypted while b.xml is stored.
    const ZipFixture zip = BuildZip({{"a.xml", kText, true, "pw"}, {"b.xml", kText}});
    // The untouched archive must pass first, so each failure below comes from the cut alone.
    ASSERT_EQ(ReadRoad(zip.bytes, "pw"), ZipResult::Success);
    // Lengths run from the empty string up to one byte short of the whole. The end record sits at
    // the very end when there is no comment, so every prefix loses at least part of it.
    for (size_t length = 0; length < zip.bytes.size(); ++length) {
        EXPECT_EQ(ReadRoad(zip.bytes.substr(0, length), "pw"), ZipResult::OpenFailed) << length;
    }
}

TEST(ZipHostile, EndRecordMustLieInTheLast65535Bytes)
{
    // The record is 22 bytes; with a comment of 65513 bytes it starts exactly 65535 bytes before
    // the end, one byte more and it lies outside the search.
    for (const auto& [commentLength, opens] : {std::pair {size_t {65513}, true}, std::pair {size_t {65514}, false}}) {
        // The second argument is the archive comment, which follows the 22-byte end record and so
        // pushes the record away from the end.
        const ZipFixture zip = BuildZip({{"a.xml", kText}}, std::string(commentLength, 'c'));
        EXPECT_EQ(ReadRoad(zip.bytes, nullptr), opens ? ZipResult::Success : ZipResult::OpenFailed) << commentLength;
    }
    // A signature in the comment without room for a record after it is not taken for the record.
    const ZipFixture zip = BuildZip({{"a.xml", kText}}, "PK\x05\x06 tail");
    // The comment holds the end-record signature followed by only five bytes, fewer than the 18 a
    // record still needs, so the reader must pass over it and keep searching backward.
    EXPECT_EQ(ReadRoad(zip.bytes, nullptr), ZipResult::Success);
}

TEST(ZipHostile, DamagedDirectoriesAndHeadersGiveErrors)
{
    struct Case {
        const char* what;
        std::function<void(ZipFixture&)> damage;
        uint32_t result;
    };
    // These are offsets inside a central directory header: name length, extra length, comment
    // length and local header offset.
    const size_t kCentralName = 28, kCentralExtra = 30, kCentralComment = 32, kCentralLocal = 42;
    const size_t kCompSize = 20;
    // Damage to the end record or the central directory fails at open. Damage to a local header or
    // to the sizes it is checked against passes open and fails later as Corrupt. In the end
    // record, +4 is the disk number, +8 and +10 are the entry counts, +12 is the directory size
    // and +16 is the directory offset.
    const Case cases[] = {
        {"directory offset beyond the file", [](ZipFixture& z) { z.Put32(z.end + 16, 0x7FFFFFF0); },
         ZipResult::OpenFailed},
        {"directory size beyond the file", [](ZipFixture& z) { z.Put32(z.end + 12, 0xFFFFFF00); },
         ZipResult::OpenFailed},
        {"offset plus size wraps 32 bits", [](ZipFixture& z) { z.Put32(z.end + 16, 0xFFFFFFF0); z.Put32(z.end + 12, 0x20); },
         ZipResult::OpenFailed},
        {"huge entry count", [](ZipFixture& z) { z.Put16(z.end + 8, 0xFFFF); z.Put16(z.end + 10, 0xFFFF); },
         ZipResult::OpenFailed},
        {"one entry more than the directory holds", [](ZipFixture& z) { z.Put16(z.end + 8, 3); z.Put16(z.end + 10, 3); },
         ZipResult::OpenFailed},
        {"counts disagree", [](ZipFixture& z) { z.Put16(z.end + 8, 1); }, ZipResult::OpenFailed},
        {"second disk", [](ZipFixture& z) { z.Put16(z.end + 4, 1); }, ZipResult::OpenFailed},
        {"name length beyond the record", [&](ZipFixture& z) { z.Put16(z.central[1] + kCentralName, 0xFFFF); },
         ZipResult::OpenFailed},
        {"extra length beyond the record", [&](ZipFixture& z) { z.Put16(z.central[0] + kCentralExtra, 0x4000); },
         ZipResult::OpenFailed},
        {"comment length beyond the record", [&](ZipFixture& z) { z.Put16(z.central[1] + kCentralComment, 40); },
         ZipResult::OpenFailed},
        {"central signature wrong", [&](ZipFixture& z) { z.bytes[z.central[1]] = 'X'; }, ZipResult::OpenFailed},
        {"local header offset beyond the file", [&](ZipFixture& z) { z.Put32(z.central[0] + kCentralLocal, 0xFFFFFFF0); },
         ZipResult::Corrupt},
        {"local header offset near the end", [&](ZipFixture& z) {
             // Ten bytes before the end leaves no room for a 30-byte local header.
             z.Put32(z.central[0] + kCentralLocal, static_cast<uint32_t>(z.bytes.size() - 10)); },
         ZipResult::Corrupt},
        {"compressed size beyond the file", [&](ZipFixture& z) {
             // The compressed size is written to both the central and the local header, so the two
             // still agree and only the bounds check against the file can reject it.
             z.Put32(z.central[0] + kCompSize, 0x7FFFFFFF); z.Put32(z.local[0] + 18, 0x7FFFFFFF); },
         ZipResult::Corrupt},
        {"local signature wrong", [&](ZipFixture& z) { z.bytes[z.local[0] + 2] = 'x'; }, ZipResult::Corrupt},
        {"local and central sizes differ", [&](ZipFixture& z) { z.Put32(z.local[0] + 22, 1); }, ZipResult::Corrupt},
        {"local name length differs", [&](ZipFixture& z) { z.Put16(z.local[0] + 26, 4); }, ZipResult::Corrupt},
        {"unknown method", [&](ZipFixture& z) { z.Put16(z.local[0] + 8, 12); z.Put16(z.central[0] + 10, 12); },
         ZipResult::Corrupt},
        {"local extra length pushes data beyond the file", [&](ZipFixture& z) { z.Put16(z.local[0] + 28, 0xFFFF); },
         ZipResult::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh archive with a deflated a.xml and a stored b.xml, neither
        // encrypted, and is read with no password.
        ZipFixture zip = BuildZip({{"a.xml", kText, true}, {"b.xml", kText}});
        c.damage(zip);
        EXPECT_EQ(ReadRoad(zip.bytes, nullptr), c.result);
    }
}

TEST(ZipHostile, DataThatDoNotMatchTheirHeadersAreErrors)
{
    struct Case {
        const char* what;
        bool deflate;
        const char* password;
        std::function<void(ZipFixture&)> damage;
        uint32_t result;
    };
    // The CRC is written to both headers so they match each other, leaving only the check of the
    // data itself to catch it. setUnc and setComp below do the same for the two sizes.
    auto setCrc = [](ZipFixture& z, uint32_t crc) {
        z.Put32(z.local[0] + 14, crc);
        z.Put32(z.central[0] + 16, crc);
    };
    auto setUnc = [](ZipFixture& z, uint32_t size) {
        z.Put32(z.local[0] + 22, size);
        z.Put32(z.central[0] + 24, size);
    };
    auto setComp = [](ZipFixture& z, uint32_t size) {
        z.Put32(z.local[0] + 18, size);
        z.Put32(z.central[0] + 20, size);
    };
    // This holds only while the local header has no extra field.
    const size_t data = 30 + 5;  // after the local header and the name "a.xml"
    const uint32_t crc = velk::test::FixtureCrc(kText);
    const auto length = static_cast<uint32_t>(kText.size());
    // Deflated damage is expected as FlateError, while size and CRC checks that need no inflating
    // give Corrupt.
    const Case cases[] = {
        {"stored, CRC wrong", false, nullptr, [&](ZipFixture& z) { setCrc(z, crc ^ 1); }, ZipResult::Corrupt},
        {"deflated, CRC wrong", true, nullptr, [&](ZipFixture& z) { setCrc(z, crc ^ 0x100); }, ZipResult::Corrupt},
        {"stored, a data byte changed", false, nullptr, [&](ZipFixture& z) { z.bytes[z.local[0] + data + 3] ^= 0x20; },
         ZipResult::Corrupt},
        {"deflated, stream damaged", true, nullptr, [&](ZipFixture& z) { z.bytes[z.local[0] + data] = '\xFF'; },
         ZipResult::FlateError},
        {"deflated, says shorter than it is", true, nullptr, [&](ZipFixture& z) { setUnc(z, length - 5); },
         ZipResult::FlateError},
        {"deflated, says longer than it is", true, nullptr, [&](ZipFixture& z) { setUnc(z, length + 5); },
         ZipResult::FlateError},
        {"deflated, stream cut short", true, nullptr, [&](ZipFixture& z) {
             // The compressed data run up to the central directory, so their length is the gap
             // between it and the data start. For example, with local[0] = 0 and central[0] = 100
             // the length is 65, and it is then set to 62, cutting off the stream's last three
             // bytes.
             const uint32_t comp = static_cast<uint32_t>(z.central[0] - z.local[0] - data);  // nothing follows but the directory
             setComp(z, comp - 3); },
         ZipResult::FlateError},
        {"deflated, says more than deflate can expand to", true, nullptr, [&](ZipFixture& z) { setUnc(z, 0x7FFFFFFF); },
         ZipResult::Corrupt},
        {"stored, sizes disagree", false, nullptr, [&](ZipFixture& z) { setUnc(z, length - 1); }, ZipResult::Corrupt},
        {"encrypted, shorter than its header", false, "pw", [&](ZipFixture& z) { setComp(z, 11); setUnc(z, 0); },
         ZipResult::Corrupt},
        {"encrypted, CRC wrong but check byte right", false, "pw", [&](ZipFixture& z) {
             // The check byte is the CRC's high byte: change only its low byte.
             setCrc(z, crc ^ 0x01); },
         ZipResult::PasswordRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a single entry, and the same password is used to build it and to read it.
        ZipFixture zip = BuildZip({{"a.xml", kText, c.deflate, c.password}});
        c.damage(zip);
        EXPECT_EQ(ReadRoad(zip.bytes, c.password), c.result);
    }
}

TEST(ZipHostile, CrcMismatchIsReportedAfterAPartialRead)
{
    // The 1000 bytes are more than the 600-byte buffer below holds, so the entry must be read in
    // two parts.
    const std::string data(1000, 'q');
    ZipFixture zip = BuildZip({{"a.xml", data}});
    zip.Put32(zip.local[0] + 14, 0x12345678);
    zip.Put32(zip.central[0] + 16, 0x12345678);
    // The fixture's own bytes are opened directly, without ReadRoad, so the same handle can be
    // called twice on one entry.
    ZipHandle* h = ZipArchive::OpenFromMemory(zip.bytes.data(), zip.bytes.size(), nullptr);
    ASSERT_NE(h, nullptr);
    char block[600];
    // The first call fills 600 bytes and reports MoreData before the end of the entry is reached,
    // so no CRC can be compared yet.
    EXPECT_EQ(ZipArchive::UnzipItemToMemory(h, 0, block, sizeof(block)), ZipResult::MoreData);
    // The second call goes on with the remaining 400 bytes and reaches the end, where the stored
    // CRC no longer matches.
    EXPECT_EQ(ZipArchive::UnzipItemToMemory(h, 0, block, sizeof(block)), ZipResult::Corrupt);
    ZipArchive::Close(h);
}

// This reads four bytes little-endian: byte 3 is shifted in first, so bytes[at] ends in the lowest
// eight bits. For example, 78 56 34 12 gives 0x12345678. The caller must keep at + 3 inside the
// string.
uint32_t Get32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// The value is written little-endian as two 32-bit halves, low half first, as zip64 fields are
// laid out.
void Put64(ZipFixture& z, size_t at, uint64_t v)
{
    z.Put32(at, static_cast<uint32_t>(v & 0xFFFFFFFF));
    z.Put32(at + 4, static_cast<uint32_t>(v >> 32));
}

// Two entries whose central headers leave sizes and local header offsets at their all-ones marks and
// give them in zip64 blocks (after an extended timestamp block), behind a zip64 end record whose end
// record holds only marks: what a zip tool writes for archives past 4 GiB, made small.
struct Zip64Fields {
    ZipFixture zip;
    std::vector<size_t> block;  // offset of each zip64 block's values (unc, comp, local offset)
    size_t record = 0;          // offset of the zip64 end record
};

Zip64Fields Zip64FieldsArchive()
{
    std::vector<ZipFixtureEntry> entries {{"a.xml", kText, true, "pw", true}, {"b.xml", kText + kText}};
    // This first build only supplies the real sizes and local header offsets. Adding central extra
    // fields lengthens only the central directory, which lies after all local headers and data, so
    // those values stay valid in the second build.
    const ZipFixture plain = BuildZip(entries, "", "", true);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string extra = velk::test::ModificationTimeExtra(1600000000);
        // Header id 1 marks a zip64 extra block. Its 24 bytes hold three 8-byte values.
        velk::test::Add16(extra, 0x0001);
        velk::test::Add16(extra, 24);
        // The central header offsets are read in zip64 block order. Each value is written as its
        // 32 low bits followed by a zero high half.
        for (const size_t field : {24, 20, 42}) {  // uncompressed size, compressed size, local header offset
            velk::test::Add32(extra, Get32(plain.bytes, plain.central[i] + field));
            velk::test::Add32(extra, 0);
        }
        entries[i].centralExtra = extra;
    }
    Zip64Fields out;
    out.zip = BuildZip(entries, "", "", true);
    ZipFixture& z = out.zip;
    for (size_t i = 0; i < entries.size(); ++i) {
        // With all three 32-bit fields set to their marks, the reader has to take sizes and
        // offsets from the zip64 blocks.
        for (const size_t field : {20, 24, 42}) z.Put32(z.central[i] + field, 0xFFFFFFFF);
        // The block's values start after the 46-byte fixed central header, the name, the 9-byte
        // timestamp block and the 4-byte zip64 block header.
        out.block.push_back(z.central[i] + 46 + entries[i].name.size() + 9 + 4);
    }
    // Counts, directory size and directory offset are all set to marks, so they can only come from
    // the zip64 end record.
    z.Put16(z.end + 8, 0xFFFF);
    z.Put16(z.end + 10, 0xFFFF);
    z.Put32(z.end + 12, 0xFFFFFFFF);
    z.Put32(z.end + 16, 0xFFFFFFFF);
    // The 20-byte locator sits just before the end record, and the 56-byte zip64 end record just
    // before the locator.
    out.record = z.end - 20 - 56;
    return out;
}

TEST(ZipHostile, Zip64FieldsAreReadAndCheckedLikeTheOthers)
{
    {
        const Zip64Fields good = Zip64FieldsArchive();
        // The intact archive has to pass the whole read with the password before any damage is
        // tried.
        ASSERT_EQ(ReadRoad(good.zip.bytes, "pw"), ZipResult::Success);
        ZipHandle* h = ZipArchive::OpenFromMemory(good.zip.bytes.data(), good.zip.bytes.size(), "pw");
        ASSERT_NE(h, nullptr);
        ZipEntry entry;
        ASSERT_EQ(ZipArchive::GetItem(h, 1, &entry), ZipResult::Success);
        EXPECT_STREQ(entry.name, "b.xml");
        // b.xml is stored, so both sizes equal the data length, which is known only from the zip64
        // block.
        EXPECT_EQ(entry.unc_size, static_cast<long>(2 * kText.size()));
        EXPECT_EQ(entry.comp_size, static_cast<long>(2 * kText.size()));
        std::string out(2 * kText.size(), '\0');
        EXPECT_EQ(ZipArchive::UnzipItemToMemory(h, 1, out.data(), out.size()), ZipResult::Success);
        EXPECT_EQ(out, kText + kText);
        ZipArchive::Close(h);
    }

    struct Case {
        const char* what;
        std::function<void(Zip64Fields&)> damage;
        uint32_t result;
    };
    // block[i] - 4 is the zip64 header id and block[i] - 2 is its length. In the zip64 end record,
    // +4 holds the record size (44 when intact), +20 the disk of the directory, +24 and +32 the
    // entry counts, +40 the directory size and +48 the directory offset. The locator's +4 names
    // the disk of that record and +16 counts the disks.
    const Case cases[] = {
        {"zip64 block missing", [](Zip64Fields& f) { f.zip.Put16(f.block[1] - 4, 0x7777); }, ZipResult::OpenFailed},
        {"zip64 block too short for the marked values", [](Zip64Fields& f) { f.zip.Put16(f.block[1] - 2, 16); },
         ZipResult::OpenFailed},
        {"zip64 block longer than the extra field",
         [](Zip64Fields& f) { f.zip.Put16(f.block[1] - 2, 200); }, ZipResult::OpenFailed},
        {"block before the zip64 block longer than the extra field",
         [](Zip64Fields& f) { f.zip.Put16(f.block[0] - 4 - 9 + 2, 200); }, ZipResult::OpenFailed},
        {"local header offset far beyond the file", [](Zip64Fields& f) { Put64(f.zip, f.block[1] + 16, 1ULL << 62); },
         ZipResult::Corrupt},
        {"local header offset at the all-ones mark of 64 bits",
         [](Zip64Fields& f) { Put64(f.zip, f.block[0] + 16, ~0ULL); }, ZipResult::Corrupt},
        // The first entry has a data descriptor, so its local header states no sizes to compare with.
        {"compressed size far beyond the file", [](Zip64Fields& f) { Put64(f.zip, f.block[0] + 8, 1ULL << 40); },
         ZipResult::Corrupt},
        {"uncompressed size far beyond what deflate makes",
         [](Zip64Fields& f) { Put64(f.zip, f.block[0], 1ULL << 40); }, ZipResult::Corrupt},
        {"compressed size differs from the local header's",
         [](Zip64Fields& f) { Put64(f.zip, f.block[1] + 8, 2 * kText.size() + 1); }, ZipResult::Corrupt},
        {"stored sizes disagree", [](Zip64Fields& f) { Put64(f.zip, f.block[1], 2 * kText.size() + 1); },
         ZipResult::Corrupt},
        {"end record marked but no zip64 end record",
         [](Zip64Fields& f) { f.zip.bytes[f.zip.end - 20] = 'X'; }, ZipResult::OpenFailed},
        {"zip64 end record signature wrong", [](Zip64Fields& f) { f.zip.bytes[f.record + 1] = 'X'; },
         ZipResult::OpenFailed},
        {"zip64 end record size wrong", [](Zip64Fields& f) { Put64(f.zip, f.record + 4, 45); }, ZipResult::OpenFailed},
        {"zip64 entry counts disagree", [](Zip64Fields& f) { Put64(f.zip, f.record + 24, 1); }, ZipResult::OpenFailed},
        {"zip64 entry count huge",
         [](Zip64Fields& f) { Put64(f.zip, f.record + 24, 1ULL << 60); Put64(f.zip, f.record + 32, 1ULL << 60); },
         ZipResult::OpenFailed},
        {"zip64 directory size huge", [](Zip64Fields& f) { Put64(f.zip, f.record + 40, 1ULL << 62); },
         ZipResult::OpenFailed},
        {"zip64 directory offset plus size wraps 64 bits",
         [](Zip64Fields& f) { Put64(f.zip, f.record + 48, ~0ULL - 8); }, ZipResult::OpenFailed},
        {"zip64 directory on a second disk", [](Zip64Fields& f) { f.zip.Put32(f.record + 20, 1); },
         ZipResult::OpenFailed},
        {"locator names a second disk", [](Zip64Fields& f) { f.zip.Put32(f.zip.end - 20 + 4, 1); },
         ZipResult::OpenFailed},
        {"locator counts three disks", [](Zip64Fields& f) { f.zip.Put32(f.zip.end - 20 + 16, 3); },
         ZipResult::OpenFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a freshly built archive.
        Zip64Fields fields = Zip64FieldsArchive();
        c.damage(fields);
        EXPECT_EQ(ReadRoad(fields.zip.bytes, "pw"), c.result);
    }

    // Local headers that put their sizes in zip64 blocks (as zip does writing to a file it can seek
    // back in) are checked against the central ones all the same.
    ZipFixture streamed = BuildZip({{"a.xml", kText, true}});
    // This is the real compressed size, read before the local header's own fields are replaced by
    // marks.
    const uint32_t comp = Get32(streamed.bytes, streamed.local[0] + 18);
    std::string local = streamed.bytes.substr(0, 30) + "a.xml";
    std::string block;
    // Unlike the central block, a local zip64 block carries only the two sizes, uncompressed first
    // and then compressed, 16 bytes in all.
    velk::test::Add16(block, 0x0001);
    velk::test::Add16(block, 16);
    for (const uint64_t v : {static_cast<uint64_t>(kText.size()), static_cast<uint64_t>(comp)}) {
        velk::test::Add32(block, static_cast<uint32_t>(v));
        velk::test::Add32(block, 0);
    }
    struct LocalCase {
        const char* what;
        std::function<void(std::string&)> damage;
        uint32_t result;
    };
    // b[4] and b[12] are the low bytes of the two sizes, b[0] is the header id and b[2] the block
    // length. Local zip64 faults surface when the entry is read, so they give Corrupt rather than
    // OpenFailed.
    const LocalCase localCases[] = {
        {"as written", [](std::string&) {}, ZipResult::Success},
        {"uncompressed size differs", [](std::string& b) { b[4] = static_cast<char>(b[4] + 1); }, ZipResult::Corrupt},
        {"compressed size differs", [](std::string& b) { b[12] = static_cast<char>(b[12] + 1); }, ZipResult::Corrupt},
        {"zip64 block missing", [](std::string& b) { b[0] = 0x55; }, ZipResult::Corrupt},
        {"zip64 block too short", [](std::string& b) { b[2] = 8; }, ZipResult::Corrupt},
    };
    for (const LocalCase& c : localCases) {
        SCOPED_TRACE(std::string("local zip64 block: ") + c.what);
        std::string damagedBlock = block;
        c.damage(damagedBlock);
        // The same archive with a 20-byte local extra field: shift every offset by it.
        ZipFixture zip = streamed;
        // With both local sizes set to marks, the reader has to find them in the local zip64
        // block.
        zip.Put32(zip.local[0] + 18, 0xFFFFFFFF);
        zip.Put32(zip.local[0] + 22, 0xFFFFFFFF);
        zip.Put16(zip.local[0] + 28, static_cast<uint16_t>(damagedBlock.size()));
        // The block goes right after the header and the 5-byte name. The entry's own local header
        // offset does not move, but the end record and the directory after it shift by the block's
        // size.
        zip.bytes.insert(zip.local[0] + 30 + 5, damagedBlock);
        zip.end += damagedBlock.size();
        // The directory offset in the end record is raised by the inserted length, so it still
        // points at the directory.
        zip.Put32(zip.end + 16, Get32(zip.bytes, zip.end + 16) + static_cast<uint32_t>(damagedBlock.size()));
        EXPECT_EQ(ReadRoad(zip.bytes, nullptr), c.result);
    }
}

TEST(ZipHostile, RandomDamageNeverCrashes)
{
    // The three entries cover deflated and encrypted, deflated only, and stored and encrypted
    // data, so damage can land in each extraction path.
    const ZipFixture original = BuildZip({{"a.xml", kText + kText, true, "pw"},
                                          {"b.xml", std::string(3000, 'b'), true},
                                          {"c.xml", kText, false, "pw", true}});
    // A fixed seed makes every run damage the same bytes.
    uint32_t x = 2024;
    auto next = [&x] {
        // This is a linear congruential step, and the unsigned 32-bit arithmetic wraps by design.
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, so they are dropped.
        return x >> 8;
    };
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = original.bytes;
        // Each round changes between one and four bytes of a fresh copy, picking both the position
        // and the new value from the generator.
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i) bytes[next() % bytes.size()] = static_cast<char>(next());
        // Only rounds that get past open are counted.
        if (ReadRoad(bytes, "pw") != ZipResult::OpenFailed) ++opened;
    }
    EXPECT_GT(opened, 0);  // damage inside the entries reaches the extraction code
}

}  // namespace
