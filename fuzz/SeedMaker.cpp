// Writes the seed corpus of every fuzz target, each seed made by the fixture
// builders the tests use, so a seed shows how it was made:
//
//     make-fuzz-seeds <folder>      writes <folder>/<target>/<seed>
//
// Run by the fuzz build; the corpora it writes live in the build folder.
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "base/membuf.h"
#include "core/DuzAlloc.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIComboBox.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"
#include "gui/IGUIWindow.h"
#include "io/CAttributes.h"
#include "io/CFileSystem.h"
#include "io/CXMLWriter.h"
#include "io/CFileSystem.h"
#include "io/IWriteFile.h"
#include "movie/movie_def_impl.h"
#include "movie/shape.h"
#include "movie/tag_loader.h"
#include "render/pclip.h"
#include "scene/CMeshBuffer.h"
#include "scene/SMesh.h"
#include "scene/loaders/CDuzMeshWriter.h"
#include "support/AbcBuilder.h"
#include "support/ActionAssembler.h"
#include "support/B3dBuilder.h"
#include "support/FntWriter.h"
#include "support/TimelineBuilder.h"
#include "support/XFileBuilder.h"
#include "support/Md2Builder.h"
#include "support/Md3Builder.h"
#include "support/Ms3dBuilder.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshSceneNode.h"
#include "video/CNullDriver.h"
#include "video/SMaterial.h"
#include "support/BcolBuilder.h"
#include "support/CitySceneBuilder.h"
#include "support/ChunkWriter.h"
#include "menumovie/MenuMovie.h"
#include "support/DataTableWriter.h"
#include "support/ObjectRecordWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/FontBuilders.h"
#include "support/ImageFileBuilders.h"
#include "support/LevelBuilders.h"
#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"
#include "support/MemoryWriteFile.h"
#include "support/OgreMeshBuilder.h"
#include "support/TaggedBlockWriter.h"
#include "support/TextPackWriter.h"
#include "support/WavWriter.h"
#include "support/BspBuilder.h"
#include "support/OctBuilder.h"
#include "support/ImageFileBuilders.h"
#include "support/PakBuilder.h"
#include "support/SpriteBankWriter.h"
#include "support/ChunkWriter.h"
#include "support/LevelBuilders.h"
#include "support/TrueTypeBuilder.h"
#include "support/StlBuilder.h"
#include "support/ActionAssembler.h"
#include "support/SwfWriter.h"
#include "support/TaggedBlockWriter.h"
#include "support/TexFileBuilder.h"
#include "support/TextPackWriter.h"
#include "support/WavWriter.h"
#include "support/ZipBuilder.h"
#include "video/CNullDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using imgfix::Bytes;
using imgfix::Pixel;

// The output folder from the command line. main sets it before it calls the first maker;
// writeSeed, copySeeds, makeSwfDrawSeeds and the closing check in main all build their paths on
// it. Left empty, it would make those paths start at the root of the file system, so no maker may
// run before main has set it.
std::string g_seedRoot;
// Failures are counted rather than ending the run, so one bad path still lets the other seeds be
// written and reports each failure on its own. writeSeed adds one for each file it cannot write,
// main adds one for each target without a folder, and main then turns a count above zero into exit
// status 1.
int g_seedFailures = 0;

// Writes one seed file and is the single way out for the makers, which leaves the folders, the
// error text and the failure count in one place. An existing file of the same name is replaced,
// but files that an earlier run left under other names stay where they are. Two seeds of one
// target therefore need different names, or the later one wins without a message.
void writeSeed(const std::string& target, const std::string& name, const std::string& bytes)
{
    const std::string folder = g_seedRoot + "/" + target;
    // Both results are ignored on purpose: after the first seed the folders normally exist and
    // mkdir fails for that reason alone. A folder that really could not be made shows up just
    // below, when fopen fails. Only these two levels are created, so the parent of the output
    // folder has to exist already.
    mkdir(g_seedRoot.c_str(), 0777);
    mkdir(folder.c_str(), 0777);
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // The order of the two tests matters, as fwrite must not be given a null file. An empty seed
    // passes: fwrite returns 0 for zero bytes and the size is 0 as well, so an empty file is left
    // behind and no failure is counted.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    {
        std::fprintf(stderr, "make-fuzz-seeds: cannot write %s\n", path.c_str());
        ++g_seedFailures;
    }
    // This stands outside the error branch because the file can still be open after a short write;
    // only a failed fopen leaves nothing to close.
    if (f)
        std::fclose(f);
}

// For builders that hand back a byte vector. The string is made from the iterator range and not
// from a pointer, so zero bytes in the middle of a binary seed are kept. Callers that hold text or
// a string reach the overload above directly.
void writeSeed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    writeSeed(target, name, std::string(bytes.begin(), bytes.end()));
}

// ---- archives ----

void makeArchiveSeeds()
{
    using testsupport::PakBuilder;
    using testsupport::ZipBuilder;

    // The repeated digits are there for the deflated members: a compressor finds matches in them,
    // so the packed data holds back-references as well as plain bytes. The second member uses the
    // text twice over, which adds one long match at a distance of the whole text.
    const std::string text = "The quick brown fox jumps over the lazy dog. 0123456789 0123456789 0123456789";
    writeSeed("zip", "stored_and_deflated.zip",
              ZipBuilder().addStored("readme.txt", text).addDeflated("Data/Level1.XML", text + text).build());
    {
        // Two members whose sizes follow their data instead of standing in the local header. The
        // second is a copy of the first that is stored rather than compressed and whose trailing
        // descriptor has no signature in front, a form the ZIP format also allows. A reader
        // walking the local headers must find the end of each in another way.
        ZipBuilder::Member streamed;
        streamed.name = "textures/Car.tga";
        streamed.data = text;
        streamed.method = 8;
        streamed.streamed = true;
        ZipBuilder::Member bare = streamed;
        bare.name = "b.bin";
        bare.method = 0;
        bare.descriptorSignature = false;
        writeSeed("zip", "streamed_members.zip", ZipBuilder().add(streamed).add(bare).build());
    }
    // The two names differ only in letter case, and so do their contents, so the archive also
    // shows what a reader that folds case does with two entries under one name. The argument to
    // build is what sets this archive apart from the others here.
    writeSeed("zip", "no_central_directory.zip",
              ZipBuilder().addStored("a/b/c.txt", "abc").addStored("A/B/C.TXT", "ABC").build(false));
    // One empty member of each storage kind. They are different cases for a reader: the stored one
    // has no data at all, while a deflate stream of nothing still takes up some bytes, so its
    // packed size and its unpacked size disagree.
    writeSeed("zip", "empty_member.zip", ZipBuilder().addStored("empty", "").addDeflated("z", "").build());

    // The last member has no data, and the middle name mixes upper and lower case and sits in a
    // folder of its own, so the directory covers plain, nested and empty entries.
    writeSeed("pak", "three_members.pak",
              PakBuilder().add("maps/e1m1.bsp", text).add("Sound/Jump.WAV", "RIFF....").add("readme", "").build());
    {
        // The directory entry claims 3 bytes for a member that has 6, so a reader that believes it
        // sees abc and leaves def lying between this member and the next. The trailer adds bytes
        // that belong to no member.
        PakBuilder::Member lying;
        lying.name = "lies.bin";
        lying.data = "abcdef";
        lying.length = 3;
        writeSeed("pak", "short_length.pak", PakBuilder().add(lying).add("x", text).trailer("tail").build());
    }
    // An archive without members is the boundary case for code that divides a directory length
    // into entries or takes the first one.
    writeSeed("pak", "empty_directory.pak", PakBuilder().build());
}

// ---- XML ----

// The documents every XML target starts from, as UTF-8.
std::vector<std::string> xmlSeedDocuments()
{
    // The position in this list becomes part of the file name in writeXmlSeeds, so a new document
    // belongs at the end. The first covers both quote styles, the five named entities and a
    // decimal and a hexadecimal reference (65 is A, hexadecimal 42 is B). The third holds
    // characters of two, three and four UTF-8 bytes; the four-byte one becomes a surrogate pair in
    // UTF-16. The last nests five elements and ends with an instruction after the root.
    return {
        "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<scene name=\"city\" version='2'>\n"
        "  <node type=\"mesh\" pos=\"1.5, -2, 3e2\" visible=\"true\"/>\n"
        "  <text>Fish &amp; chips &lt;here&gt; &quot;q&quot; &apos;a&apos; &#65;&#x42;</text>\n"
        "  <![CDATA[ raw <markup> & stuff ]]>\n"
        "  <empty></empty>\n</scene>\n",
        "<!DOCTYPE doc [ <!ELEMENT doc ANY> ]><doc a=\"1\" b=\"2\" c=\"3\"><x/><y>t</y></doc>",
        "<root>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80<child attr=\"\xC3\xBC\"/></root>",
        "<a><b><c><d><e/></d></c></b></a><?pi data?>",
    };
}

// Code points of a UTF-8 text (well-formed input only).
std::vector<char32_t> codePointsOf(const std::string& utf8)
{
    // Used by utf16Of and utf32Of to get from the UTF-8 documents to numbers they can write in
    // another width. There is no validation: a stray continuation byte would be taken as the lead
    // of a two-byte character, so the documents passed in have to be well formed.
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone decides how many bytes follow, and the next line keeps its payload
        // bits. Each continuation byte then adds six more. For C3 A9 one byte follows: C3 leaves
        // 3, and 3 shifted by six plus 29 gives E9. For E2 82 AC two follow: 2, then 82, then
        // 20AC.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The second condition keeps a character cut off by the end of the text from reading past
        // it; the value is then made of the bytes that were there. The step after the loop still
        // counts the full length, which simply ends the outer loop.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

// Turns a well-formed UTF-8 text into UTF-16 in the asked byte order, with a byte-order mark in
// front. The result is a byte string with many zero bytes, so it has to travel with its length and
// not as a C string.
std::string utf16Of(const std::string& utf8, bool bigEndian)
{
    std::string out;
    auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    // The mark goes through the same function as the text, so its bytes come out as FE FF or FF FE
    // to match the order of what follows. That is the only thing in the file that tells a reader
    // which order was used.
    unit(0xFEFF);
    for (char32_t cp : codePointsOf(utf8))
    {
        if (cp >= 0x10000)
        {
            // Characters above FFFF need two units. For 1F600 the subtraction leaves F600; its
            // upper bits give 3D and its lower ten give 200, so the units are D83D and DE00.
            // Without the subtraction the first unit would leave the range reserved for leading
            // halves.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        }
        else
            unit(cp);
    }
    return out;
}

// The UTF-32 counterpart of utf16Of. No pairs are needed, as each code point fits one four-byte
// unit. The mark is put in as the first code point, so it takes the same byte order as the text.
std::string utf32Of(const std::string& utf8, bool bigEndian)
{
    std::string out;
    std::vector<char32_t> cps = codePointsOf(utf8);
    cps.insert(cps.begin(), 0xFEFF);
    // Byte k of a unit is taken from the top in big-endian order and from the bottom otherwise.
    // The euro sign, 20AC, thus becomes AC 20 00 00 in little-endian order and 00 00 20 AC in the
    // other.
    for (char32_t cp : cps)
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>(cp >> (8 * (bigEndian ? 3 - k : k)));
    return out;
}

// Writes each document six times: UTF-8 with and without a mark, and both byte orders of UTF-16
// and UTF-32, which carry a mark from their converters. Four documents make 24 files for a target.
// A target gets all encodings, also those its name does not mention, so that the detection of the
// encoding has real input too.
void writeXmlSeeds(const std::string& target, const std::vector<std::string>& documents)
{
    for (size_t i = 0; i < documents.size(); ++i)
    {
        const std::string n = "doc" + std::to_string(i);
        writeSeed(target, n + "_utf8.xml", documents[i]);
        writeSeed(target, n + "_utf8_bom.xml", "\xEF\xBB\xBF" + documents[i]);
        writeSeed(target, n + "_utf16le.xml", utf16Of(documents[i], false));
        writeSeed(target, n + "_utf16be.xml", utf16Of(documents[i], true));
        writeSeed(target, n + "_utf32le.xml", utf32Of(documents[i], false));
        writeSeed(target, n + "_utf32be.xml", utf32Of(documents[i], true));
    }
}

// Keeps what the XML writer writes.
class SeedWriteFile : public duz::io::IWriteFile
{
public:
    // The class stands in for a file on disk: a writer sees the file interface, and the bytes pile
    // up in Data, where the makers read them. It only appends, so each document needs a fresh
    // object, or it would follow the previous one. Objects come from DUZ_NEW and are released with
    // drop. The full size is returned, so to the writer a write has always succeeded.
    duz::s32 write(const void* buffer, duz::u32 sizeToWrite) override
    {
        Data.append(static_cast<const char*>(buffer), sizeToWrite);
        return static_cast<duz::s32>(sizeToWrite);
    }
    // Refused, since Data can only grow at its end. A writer that wanted to go back and fill in a
    // length would be told that it cannot.
    bool seek(duz::s32, bool) override { return false; }
    // With no seeking, the position is always the end, which is the number of bytes gathered so
    // far.
    duz::s32 getPos() const override { return static_cast<duz::s32>(Data.size()); }
    const duz::c8* getFileName() const override { return "seed.xml"; }
    std::string Data;
};

// Fills the four plain XML targets from one set of documents, then the attributes target. The
// attribute block is made by the container's own writer, so the seed follows the format the reader
// expects; the hand-written ones add forms that the writer would not choose.
void makeXmlSeeds()
{
    const std::vector<std::string> documents = xmlSeedDocuments();
    for (const char* target : {"xml_utf8", "xml_utf16", "xml_utf32", "xml_wide"})
        writeXmlSeeds(target, documents);

    // The attribute block as the container writes it, with a value of every
    // kind the reader knows.
    using namespace duz;
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    a->addInt("Id", -7);
    a->addFloat("Scale", 1.25f);
    a->addString("Name", "car \"red\" <1> & more");
    a->addBool("Visible", true);
    // The list of names ends in a null pointer, and no length is passed with it, so that null is
    // the only sign of where the list stops. The value stored next is one of the names in the
    // list.
    static const c8* const kinds[] = {"solid", "transparent", nullptr};
    a->addEnum("Kind", "transparent", kinds);
    a->addColor("Colour", video::SColor(255, 200, 100, 50));
    a->addColorf("ColourF", video::SColorf(0.5f, 0.25f, 1.0f, 1.0f));
    a->addVector3d("Position", core::vector3df(1.0f, -2.5f, 3.0f));
    a->addPosition2d("Corner", core::position2di(4, -5));
    a->addRect("Area", core::recti(1, 2, 30, 40));
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    a->addMatrix("Transform", m);
    a->addQuaternion("Turn", core::quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    a->addBox3d("Box", core::aabbox3df(-1, -1, -1, 1, 1, 1));
    a->addPlane3d("Plane", core::plane3df(core::vector3df(0, 1, 0), 2.0f));
    a->addTriangle3d("Tri", core::triangle3df(core::vector3df(0, 0, 0), core::vector3df(1, 0, 0),
                                              core::vector3df(0, 1, 0)));
    a->addLine2d("Line2", core::line2df(0, 0, 1, 1));
    a->addLine3d("Line3", core::line3df(0, 0, 0, 1, 1, 1));
    // The values sit where signs and digits go wrong: zero, the largest and smallest byte on
    // either side of the sign bit, and all bits set. A hexadecimal text form has to give two
    // digits for the first two as well.
    unsigned char binary[] = {0, 1, 0x7F, 0x80, 0xFF};
    a->addBinary("Blob", binary, sizeof(binary));
    core::array<core::stringw> words;
    words.push_back(L"one");
    words.push_back(L"two");
    a->addArray("Words", words);
    // Order matters from here on. The writer is released before Data is read, so nothing it may
    // still hold is missed, and the file is released only after the seed is written, because Data
    // lives inside it.
    SeedWriteFile* file = DUZ_NEW SeedWriteFile();
    io::CXMLWriter* writer = DUZ_NEW io::CXMLWriter(file);
    a->write(writer, true, nullptr);
    writer->drop();
    writeSeed("attributes", "every_kind.xml", file->Data);
    file->drop();
    a->drop();

    // The block sits inside another element here, unlike the saved one above, and it is written in
    // compact form without line breaks. It also has an array whose values are child elements with
    // a count, and a texture with an empty name.
    writeSeed("attributes", "hand_written.xml",
              std::string("<scene><attributes><int name=\"a\" value=\"3\"/><float name=\"b\" value=\"-0.5\"/>"
                          "<stringwarray name=\"w\" count=\"2\"><value value=\"x\"/><value value=\"y\"/>"
                          "</stringwarray><colorf name=\"c\" value=\"0.1, 0.2, 0.3, 1\"/>"
                          "<binary name=\"d\" value=\"00ff10\"/><enum name=\"e\" value=\"on\"/>"
                          "<texture name=\"t\" value=\"\"/></attributes></scene>"));
    writeSeed("attributes", "hand_written_utf16le.xml",
              utf16Of("<attributes><bool name=\"v\" value=\"false\"/><vector3d name=\"p\" value=\"1, 2, 3\"/>"
                      "</attributes>",
                      false));
}

// ---- GUI files ----

// A GUI saved by the environment with an element of each type the factory
// makes from a name, and a hand-written file with an unknown type, an
// unknown XML element and nested elements.
// The writer's UTF-32 (little-endian, after its byte-order mark) as UTF-8:
// a quarter of the bytes for the fuzzer to carry through every mutation.
std::string writerSeedUtf8(const std::string& utf32)
{
    // The reverse of utf32Of for little-endian input. Reading starts at 4 to step over the mark,
    // which is assumed and not checked, so a text without one would lose its first character. A
    // rest of fewer than four bytes at the end is dropped, and input of four bytes or less gives
    // an empty text.
    std::string out;
    for (std::size_t i = 4; i + 4 <= utf32.size(); i += 4)
    {
        // The cast through unsigned char comes first because char may be signed: a byte such as E9
        // would otherwise widen to a negative number and set the upper bits of the code point once
        // it is combined with the others.
        const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(utf32[i + k])); };
        const std::uint32_t c = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            // The marker bits of the lead byte tell the length and each following byte carries six
            // bits. For E9 the upper part is 3, giving C3, and the lower six bits are 29, giving
            // A9, the same two bytes that codePointsOf reads back. The branches below do the same
            // with two and three following bytes.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A saved GUI file without the environment's attributes (the skin: three
// kilobytes of colours and sizes before the first element), in the
// writer's UTF-32 (width 4) or in UTF-8 (width 1). One seed with the skin
// is enough for its reader; in every seed it made each input three times
// the length its elements need.
std::string guiSeedWithoutSkin(const std::string& text, std::size_t width)
{
    // Spells an ASCII tag in the encoding of the text, so that the search below works on raw
    // bytes. At width 4 each letter is followed by three zero bytes, which is little-endian
    // UTF-32; at width 1 nothing is added. The width must be at least 1, as one less than it is
    // used as a count.
    auto wide = [width](const char* ascii) {
        std::string out;
        for (const char* p = ascii; *p; ++p)
        {
            out += *p;
            out.append(width - 1, '\0');
        }
        return out;
    };
    const std::size_t open = text.find(wide("<attributes>"));
    const std::size_t element = text.find(wide("<element"));
    const std::string close = wide("</attributes>");
    // The search for the closing tag starts at the opening one, so an earlier closing tag cannot
    // be matched. The block ends at the first closing tag found, which means a block with another
    // nested inside it would be cut too short.
    const std::size_t end = text.find(close, open == std::string::npos ? 0 : open);
    // The text comes back unchanged when there is no complete block, and also when the first block
    // comes after the first element. In that case the block belongs to the element, and removing
    // it would take away the very attributes the seed is for.
    if (open == std::string::npos || end == std::string::npos || (element != std::string::npos && open > element))
        return text;
    return text.substr(0, open) + text.substr(end + close.size());
}

// Builds real GUI elements on a driver that draws nothing and lets the environment save them, so
// the files have the form its own reader expects. A hand-written file at the end adds what the
// environment would not save. One environment serves all the files and is cleared between them.
void makeGuiSeeds()
{
    using namespace duz;
    video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2d<s32>(480, 320));
    io::IFileSystem* fileSystem = io::createFileSystem();
    gui::CGUIEnvironment* env = DUZ_NEW gui::CGUIEnvironment(fileSystem, driver, nullptr);
    // A file per element type: one file of every type is a hundred
    // kilobytes, and the fuzzer's inputs grow to the largest seed, each
    // then costing a hundred times what one element does.
    for (s32 type = 0; type < gui::EGUIET_ELEMENT; ++type)
    {
        // Entries of the name table may be null, and the name is used both to make the element and
        // to build a file name, so such types are passed over before either happens. The file-open
        // dialog is left out as well.
        if (!gui::GUIElementTypeNames[type] || type == gui::EGUIET_FILE_OPEN_DIALOG)
            continue;
        // Clearing first keeps the elements of earlier rounds out of this file. The memory file is
        // new in each round for the same reason, as it can only append.
        env->clear();
        env->addGUIElement(gui::GUIElementTypeNames[type]);
        SeedWriteFile* one = DUZ_NEW SeedWriteFile();
        env->saveGUI(one, nullptr);
        const std::string name = std::string("type_") + gui::GUIElementTypeNames[type];
        // The button's file keeps the skin, so its reader has a seed; and
        // one file is as the writer writes it, so the wide reader has one.
        const std::string utf8 = writerSeedUtf8(one->Data);
        writeSeed("gui_xml", name + ".xml", type == gui::EGUIET_BUTTON ? utf8 : guiSeedWithoutSkin(utf8, 1));
        if (type == gui::EGUIET_BUTTON)
            writeSeed("gui_xml", name + "_utf32.xml", guiSeedWithoutSkin(one->Data, 4));
        one->drop();
    }
    // Without this the combined file below would also contain the last element of the loop.
    env->clear();
    // The title has a letter outside ASCII so that at least one text takes the two-byte path
    // through writerSeedUtf8. The list, the combo box and the table are children of this window,
    // while the tab control gets no parent, so the saved file has both nested and top-level
    // elements.
    gui::IGUIWindow* window = env->addWindow(core::recti(10, 10, 200, 150), false, L"W\u00e9");
    gui::IGUIListBox* list = env->addListBox(core::recti(5, 30, 90, 100), window, 3, true);
    list->addItem(L"one");
    list->addItem(L"two");
    gui::IGUIComboBox* combo = env->addComboBox(core::recti(5, 105, 90, 120), window, 4);
    combo->addItem(L"x");
    gui::IGUITable* table = env->addTable(core::recti(100, 30, 180, 100), window, 5, true);
    // The column comes first, then the row, then the text of the cell at row 0 and column 0, as
    // the cell exists only once both have been added.
    table->addColumn(L"Name");
    table->addRow(0);
    table->setCellText(0, 0, L"cell");
    gui::IGUITabControl* tabs = env->addTabControl(core::recti(10, 160, 200, 300), nullptr, true, true, 6);
    tabs->addTab(L"First");
    tabs->addTab(L"Second");
    SeedWriteFile* file = DUZ_NEW SeedWriteFile();
    env->saveGUI(file, nullptr);
    writeSeed("gui_xml", "window_list_table_tabs.xml", guiSeedWithoutSkin(writerSeedUtf8(file->Data), 1));
    // Released in the reverse order of creation: the environment was built on the file system and
    // the driver, so it goes before them.
    file->drop();
    env->drop();
    fileSystem->drop();
    driver->drop();

    // A known button sits inside an element of an unknown type, so a reader that skips the outer
    // one must decide about the inner one. The table gives its size as two by two but a text for
    // one cell only, and the tab has a number, 3, although it is the only tab.
    writeSeed("gui_xml", "hand_written.xml",
              std::string("<?xml version=\"1.0\"?>\n<duz_gui><attributes><enum name=\"Skin\" value=\"burning\"/>"
                          "<int name=\"ScrollBarSize\" value=\"9\"/></attributes>"
                          "<element type=\"gadget\"><element type=\"button\"><attributes>"
                          "<int name=\"Id\" value=\"4\"/><rect name=\"Rect\" value=\"1, 2, 30, 40\"/>"
                          "</attributes></element></element><odd/>"
                          "<element type=\"tabControl\"><attributes><int name=\"TabHeight\" value=\"20\"/>"
                          "</attributes><element type=\"tab\"><attributes><int name=\"TabNumber\" value=\"3\"/>"
                          "<bool name=\"Visible\" value=\"true\"/></attributes></element></element>"
                          "<element type=\"table\"><attributes><int name=\"ColumnCount\" value=\"2\"/>"
                          "<int name=\"RowCount\" value=\"2\"/><string name=\"Row1cell1text\" value=\"z\"/>"
                          "</attributes></element></duz_gui>\n"));
}

// ---- images ----

std::vector<Pixel> seedGradient(int w, int h)
{
    // Pixels are listed row by row. At 5 by 3, the one size used here, the largest values are 160,
    // 100, 54 and 8, so nothing wraps; larger pictures would wrap at 256. The first channel
    // changes at each step along a row, so no two neighbours are equal.
    std::vector<Pixel> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(Pixel{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50),
                              static_cast<std::uint8_t>((x + y) * 9), static_cast<std::uint8_t>(x * y)});
    return p;
}

// Writes one small picture for each variant of each image format. Sizes are kept to a few pixels,
// mostly odd ones, so padding at the end of a row is present while the files stay short.
void makeImageSeeds()
{
    for (int depth : {16, 24, 32})
        for (bool rle : {false, true})
        {
            imgfix::TgaDesc s;
            s.width = 5;
            s.height = 3;
            s.depth = depth;
            s.rle = rle;
            // The origin follows the compression flag, so the six files cover both origins without
            // doubling their number. A fault seen only in the compressed files could thus come
            // from either setting.
            s.topOrigin = rle;
            s.id = "id";
            s.pixels = seedGradient(5, 3);
            writeSeed("image_tga", "tga" + std::to_string(depth) + (rle ? "_rle.tga" : ".tga"), imgfix::buildTGA(s));
        }
    for (int channels : {3, 4})
        for (int compression : {0, 1})
        {
            imgfix::PsdDesc s;
            s.width = 4;
            s.height = 3;
            s.channels = channels;
            s.compression = compression;
            // Each plane has 12 bytes, which is 4 by 3. The rows are 1 1 1 2, then 3 4 5 5, then 5
            // 5 9 and the channel number. There are runs and single values for the compressor, and
            // the run of four 5s crosses from the second row into the third. The last byte makes
            // the planes differ, so swapped channels show.
            for (int c = 0; c < channels; ++c)
                s.planes.push_back(Bytes{1, 1, 1, 2, 3, 4, 5, 5, 5, 5, 9, static_cast<std::uint8_t>(c)});
            writeSeed("image_psd", "psd" + std::to_string(channels) + (compression ? "_rle.psd" : ".psd"),
                      imgfix::buildPSD(s));
        }
    int ppmIndex = 0;
    for (const char* text : {"P1 3 2\n1 0 1\n0 1 0\n", "P2 2 2 255\n# c\n0 64 128 255\n",
                             "P3 2 1 255\n255 0 0  0 0 255\n", "P3 1 1 65535\n65535 0 1000\n"})
        writeSeed("image_ppm", "text" + std::to_string(ppmIndex++) + ".ppm", std::string(text));
    // One payload serves three headers. A bitmap 9 wide needs two bytes a row, so 4 in all; the
    // grey picture needs 6; the colour picture needs 12, which sets the length. The first two
    // files therefore end in spare bytes. The digit after the P goes into the file name, as in
    // binary_4.ppm.
    for (const char* header : {"P4 9 2\n", "P5 3 2 255\n", "P6 2 2 255\n"})
    {
        std::string b(header);
        for (int i = 0; i < 12; ++i)
            b.push_back(static_cast<char>(i * 21));
        writeSeed("image_ppm", std::string("binary_") + header[1] + ".ppm", b);
    }
    {
        imgfix::PcxDesc s;
        s.width = 3;
        s.height = 2;
        s.bytesPerLine = 4;
        // The picture is 3 wide but a line has 4 bytes, so the last byte of each line is padding.
        // The value C7 has its two top bits set, which in PCX data marks a repeat count, so it can
        // only be stored as a run of one. The second line is a single run.
        s.lines = {{0, 1, 0xC7, 0}, {3, 3, 3, 3}};
        s.palette.resize(256, Pixel{1, 2, 3, 255});
        writeSeed("image_pcx", "pcx8.pcx", imgfix::buildPCX(s));
        // The description is reused, so fields not set again keep their values: the size stays 3
        // by 2. At 24 bits a line is 9 bytes, three for each pixel. The third file has three
        // planes of 4 bytes, which is why its lines are 12 bytes long, and its palette stays empty
        // from here.
        s.bitsPerPixel = 24;
        s.bytesPerLine = 9;
        s.palette.clear();
        s.lines = {Bytes(9, 0xC9), {1, 2, 3, 4, 5, 6, 7, 8, 9}};
        writeSeed("image_pcx", "pcx24.pcx", imgfix::buildPCX(s));
        s.bitsPerPixel = 8;
        s.planes = 3;
        s.bytesPerLine = 4;
        s.lines = {Bytes(12, 0x10), Bytes(12, 0xF0)};
        writeSeed("image_pcx", "pcx8x3.pcx", imgfix::buildPCX(s));
    }
    for (int bpp : {1, 4, 8, 16, 24, 32})
    {
        imgfix::BmpDesc s;
        s.width = 5;
        // A negative height means in a BMP that the rows run from top to bottom. Only the 16-bit
        // file has it, so both directions are covered without more files.
        s.height = bpp == 16 ? -3 : 3;
        s.bpp = bpp;
        if (bpp <= 8)
            s.palette = {0x00FF0000, 0x0000FF00, 0x000000FF};
        // The three rows are the same: four small values and one with all bits set. The palette
        // for the lower depths has three colours, so an index of 3 or more points past its end,
        // which is a case the reader has to handle.
        std::vector<std::vector<std::uint32_t>> rows(3, std::vector<std::uint32_t>{0, 1, 2, 3, 0xFFFFFFFF});
        s.pixelData = imgfix::bmpRows(5, bpp, rows);
        writeSeed("image_bmp", "bmp" + std::to_string(bpp) + ".bmp", imgfix::buildBMP(s));
    }
    {
        imgfix::BmpDesc s;
        s.width = 6;
        s.height = 3;
        s.bpp = 8;
        s.compression = 1;
        s.palette = {0x00FF0000, 0x0000FF00};
        s.pixelData = {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 2, 1, 2, 1, 0, 0, 0, 1};
        writeSeed("image_bmp", "rle8.bmp", imgfix::buildBMP(s));
        // The second file changes the depth, the compression and the data but keeps the size and
        // the two-colour palette of the first.
        s.bpp = 4;
        s.compression = 2;
        s.pixelData = {3, 0x12, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 2, 1, 1, 4, 0x21, 0, 1};
        writeSeed("image_bmp", "rle4.bmp", imgfix::buildBMP(s));
    }
    // Eight pixels for 4 by 2, with the first and the last palette index among them. The next file
    // is one colour throughout, with 64 bytes for 8 by 8.
    writeSeed("image_wal", "wal4x2.wal", imgfix::buildWAL(4, 2, {0, 1, 2, 3, 4, 5, 6, 255}));
    writeSeed("image_wal", "wal8x8.wal", imgfix::buildWAL(8, 8, Bytes(64, 7)));
    {
        imgfix::PngDesc s;
        s.width = 4;
        s.height = 3;
        s.colorType = 3;
        // At 4 bits a pixel, four pixels fill two bytes, so the row 01 20 holds the indices 0, 1,
        // 2 and 0. The transparency list has two entries for three colours; in PNG the colours
        // without an entry are opaque.
        s.bitDepth = 4;
        s.palette = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}};
        s.paletteAlpha = {0, 128};
        s.rows = {{0x01, 0x20}, {0x12, 0x01}, {0x22, 0x11}};
        writeSeed("image_png", "palette4.png", imgfix::buildPNG(s));
        imgfix::PngDesc rgba;
        rgba.width = 3;
        rgba.height = 2;
        rgba.colorType = 6;
        rgba.bitDepth = 16;
        // Three pixels of four channels at two bytes each make 24 bytes a row. Each row is one
        // value throughout, and the two rows differ.
        rgba.rows = {Bytes(24, 0x35), Bytes(24, 0xC4)};
        writeSeed("image_png", "rgba16.png", imgfix::buildPNG(rgba));
        imgfix::PngDesc grey;
        // Five by five is the smallest size at which none of the seven interlace passes is empty:
        // one pass starts at column 4 and another at row 4. The transparent grey value is 9, which
        // is the second sample of each row, so that key is really hit.
        grey.width = 5;
        grey.height = 5;
        grey.colorType = 0;
        grey.bitDepth = 8;
        grey.greyTransparent = 9;
        grey.interlaced = true;
        for (int y = 0; y < 5; ++y)
            grey.rows.push_back(Bytes{1, 9, 3, 4, static_cast<std::uint8_t>(y)});
        writeSeed("image_png", "grey_interlaced.png", imgfix::buildPNG(grey));
        imgfix::PngDesc rgb;
        rgb.width = 2;
        rgb.height = 2;
        rgb.rows = {Bytes{255, 0, 0, 0, 255, 0}, Bytes{0, 0, 255, 9, 9, 9}};
        writeSeed("image_png", "rgb8.png", imgfix::buildPNG(rgb));
    }
    for (int components : {1, 3})
    {
        imgfix::JpegDesc s;
        // JPEG codes in blocks of 8 by 8, and neither 17 nor 9 is a multiple of 8, so the last
        // column and the last row of blocks are only partly filled. There are 153 pixels; the
        // samples of one pixel stand side by side, and those of the later channels wrap at 256.
        s.width = 17;
        s.height = 9;
        s.components = components;
        for (int i = 0; i < 17 * 9; ++i)
            for (int c = 0; c < components; ++c)
                s.samples.push_back(static_cast<std::uint8_t>(i * (c + 1)));
        s.exif = components == 3;
        writeSeed("image_jpeg", components == 1 ? "grey.jpg" : "rgb_exif.jpg", imgfix::buildJPEG(s));
    }
}

// ---- raw textures ----

void makeRawTextureSeeds()
{
    using testsupport::TexFileBuilder;
    writeSeed("rawtexture", "rgba8888.tex",
              TexFileBuilder(TexFileBuilder::RGBA8888, 3, 2).pixel(0, 0, 255, 0, 0).pixel(2, 1, 0, 0, 255, 7).build());
    writeSeed("rawtexture", "rgb565.tex", TexFileBuilder(TexFileBuilder::RGB565, 3, 3).fill(10, 200, 30).build());
    writeSeed("rawtexture", "rgba5551.tex",
              TexFileBuilder(TexFileBuilder::RGBA5551, 5, 1).pixel(4, 0, 255, 255, 255, 0).build());
}

// ---- SWF movies ----

void makeSwfMovieSeeds()
{
    using testsupport::SwfWriter;
    // Here the record headers are written by hand, so the stated length has to match the bytes
    // that follow: 3 for a colour, 6 for intro with its closing zero, 5 for loop with its own. A
    // wrong number would make the reader start the next record in the wrong place.
    SwfWriter records;
    records.recordHeader(9, 3).rgb(20, 40, 60); // background colour
    records.recordHeader(43, 6).stringz("intro");  // frame label
    records.showFrame();
    // A one-frame sprite with its own label and frame.
    SwfWriter sprite;
    // The body of a sprite starts with its number, 7, and its frame count, 1, and then holds a
    // record list of its own with its own end. It goes into the movie before the export and the
    // placement, as both refer to 7.
    sprite.u16(7).u16(1);
    sprite.recordHeader(43, 5).stringz("loop");
    sprite.showFrame().end();
    const std::vector<std::uint8_t> spriteBody = sprite.bytes();
    records.record(39, spriteBody);
    // An export of the sprite and a shape-less placement of it.
    SwfWriter exports;
    exports.u16(1).u16(7).stringz("Looping");
    records.record(56, exports.bytes());
    SwfWriter place;
    // Number 7 at depth 1. Movie coordinates are in twentieths of a pixel, so the shift of 200 and
    // -40 is 10 pixels to the right and 2 up.
    place.u16(7).u16(1).matrix(SwfWriter::Matrix::translation(200, -40));
    records.record(4, place.bytes());
    records.showFrame().end();
    const std::vector<std::uint8_t> body = records.bytes();

    // The same record list goes into three files that differ only in the wrapping: plain,
    // compressed, and with a header that states a length of 4000, whatever the real one is. Each
    // description is copied from the plain one, so a change there reaches all three.
    SwfWriter::Movie plain;
    plain.frameCount = 2;
    writeSeed("swf_movie", "two_frames.swf", Bytes(SwfWriter::movie(body, plain)));
    SwfWriter::Movie packed = plain;
    packed.signature = "CWS";
    writeSeed("swf_movie", "compressed.swf", Bytes(SwfWriter::movie(body, packed)));
    SwfWriter::Movie lying = plain;
    lying.declaredLength = 4000;
    lying.version = 8;
    writeSeed("swf_movie", "lying_length.swf", Bytes(SwfWriter::movie(body, lying)));

    // Every placement form with its optional fields, filters, removals and
    // actions, at the top level and inside a sprite.
    SwfWriter placements;
    // The first placement sets many of the optional fields at once. The next is a copy with a
    // newer record type and the fields that only that one has, so the shared part of the two stays
    // the same and a difference in the result points at the newer fields.
    SwfWriter::Placement p2;
    p2.depth = 3;
    p2.characterId = 7;
    p2.matrix = SwfWriter::Matrix::translation(20, 40);
    p2.cxform = SwfWriter::Cxform();
    p2.ratio = 100;
    p2.name = "door";
    p2.clipDepth = 5;
    placements.placeObject(p2);
    SwfWriter::Placement p3 = p2;
    p3.tagType = 70;
    p3.className = "Door";
    p3.blendMode = 3;
    p3.cacheAsBitmap = 1;
    // The first byte is the number of filters, and each filter then starts with its kind. No
    // filter states its length, so the count and the fields have to agree exactly, or the reader
    // would take the rest of the placement for filter data.
    SwfWriter filters;
    filters.u8(3);
    filters.u8(2).rgba(1, 2, 3, 4).fixed16_16(4).fixed16_16(4).fixed8_8(1).u8(0x81);
    filters.u8(1).fixed16_16(2).fixed16_16(2).u8(0x08);
    filters.u8(3).rgba(0, 0, 0, 0).rgba(0, 0, 0, 0).fixed16_16(1).fixed16_16(1).fixed16_16(1).fixed16_16(1);
    filters.fixed8_8(1).u8(0);
    p3.filterList = filters.bytes();
    p3.clipActions = std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x07, 0, 0, 0, 0, 0};
    placements.placeObject(p3);
    placements.doAction(SwfWriter().action(0x07).action(0x96, {0, 'a', 0, 7, 1, 0, 0, 0}).action(0x00).bytes());
    placements.showFrame();
    // A move gives no character, only a depth, and changes what is already there. This one is used
    // in the first frame of sprite 8, where nothing has been placed, and the removal in the second
    // frame meets the same empty depth. The display list of a sprite is separate from the one
    // outside it.
    SwfWriter::Placement move;
    move.depth = 3;
    move.move = true;
    SwfWriter inner;
    inner.placeObject(move).showFrame().removeObject2(3).showFrame().end();
    placements.defineSprite(8, 2, inner.bytes());
    placements.doInitAction(8, SwfWriter().action(0x8E, {'f', 0, 1, 0, 2, 0x2A, 0, 1, 'a', 0, 3, 0}).action(0).bytes());
    placements.removeObject(7, 3).setBackgroundColor(1, 2, 3).showFrame().end();
    // The count of 2 matches the two frames shown at the top level; the frames inside the sprite
    // are counted in its own record.
    SwfWriter::Movie threeFrames;
    threeFrames.frameCount = 2;
    writeSeed("swf_movie", "placements.swf", Bytes(SwfWriter::movie(placements.bytes(), threeFrames)));

    // Shapes of every version: gradients, bitmaps, both line-style forms,
    // new style lists, straight and curved edges.
    SwfWriter shapes;
    // Character 9, written as two bytes with no image data after them. It is here so that the
    // bitmap fill below refers to a character that exists, and it must come before the shapes.
    shapes.record(6, {9, 0});
    for (int tagType : {2, 22, 32, 83})
    {
        SwfWriter::FillStyle linear;
        linear.type = 0x10;
        linear.stops = {{0, 255, 0, 0, 255}, {255, 0, 0, 255, 128}};
        SwfWriter::FillStyle radial = linear;
        radial.type = 0x12;
        SwfWriter::FillStyle bitmap;
        bitmap.type = 0x42;
        bitmap.bitmapId = 9;
        SwfWriter::LineStyle line;
        line.join = 2;
        line.miterLimit = 0x0300;
        SwfWriter body;
        body.styleArrays({linear, radial, bitmap, SwfWriter::FillStyle::solid(1, 2, 3, 4)}, {line}, tagType);
        // The two numbers are the widths in bits of the fill and line indices. Four fills need
        // values 0 to 4, so three bits, and one line needs one bit. The widths are not repeated in
        // the records, so each style change has to be written with the widths in force, which is
        // why 3 and 1 are passed again below.
        body.shapeBitWidths(3, 1);
        SwfWriter::StyleChange c;
        c.moveTo = std::make_pair(-100, 50);
        c.fill0 = 1;
        c.fill1 = 4;
        c.line = 1;
        // The outline closes on itself. From -100, 50 the edges lead to 700, 50, then by the curve
        // to 900, 250, then to 900, 550, and the last edge of -1000 and -500 returns to the start.
        // All of these points lie inside the bounds given to the shape.
        body.shapeStyleChange(c, 3, 1).shapeStraightEdge(800, 0).shapeCurvedEdge(200, 0, 0, 200);
        body.shapeStraightEdge(0, 300).shapeStraightEdge(-1000, -500);
        SwfWriter::StyleChange fresh;
        // New style lists in the middle of a shape replace the old ones, and new index widths come
        // with them. The record that brings them is still written with the old widths, 3 and 1;
        // from the next record on it is 1 and 1. Fill index 1 now means the radial gradient, the
        // first of the new list.
        fresh.newStyles = SwfWriter().styleArrays({radial}, {line}, tagType).bytes();
        fresh.newFillBits = 1;
        fresh.newLineBits = 1;
        body.shapeStyleChange(fresh, 3, 1);
        SwfWriter::StyleChange pick;
        pick.moveTo = std::make_pair(0, 0);
        pick.fill0 = 1;
        body.shapeStyleChange(pick, 1, 1).shapeCurvedEdge(100, 100, 100, -100).shapeStraightEdge(-200, 0);
        const std::int32_t bounds[4] = {-200, 1000, -100, 600};
        shapes.defineShape(tagType, static_cast<std::uint16_t>(tagType), bounds, body.shapeEnd().bytes());
    }
    // Morph shapes of both kinds, their end outlines split differently.
    SwfWriter::MorphFill gradient;
    // Each stop is a pair, the colour at the start of the morph and the one at its end. Positions
    // move as well: the first stop goes from 0 to 10 and the second from 255 to 200.
    gradient.type = 0x12;
    gradient.stops.push_back({{0, 255, 0, 0, 255}, {10, 0, 255, 0, 255}});
    gradient.stops.push_back({{255, 0, 0, 255, 255}, {200, 0, 0, 0, 128}});
    SwfWriter::MorphLine morphLine;
    morphLine.join = 2;
    morphLine.miterLimit = 0x0200;
    // The start outline is one path of three edges: to 400, 0, then the curve to 400, 200, then
    // back to 0, 0. Index widths of one bit are enough for one fill and one line.
    SwfWriter startEdges;
    startEdges.shapeBitWidths(1, 1);
    SwfWriter::StyleChange morphStart;
    morphStart.moveTo = std::make_pair(0, 0);
    morphStart.fill0 = 1;
    morphStart.line = 1;
    startEdges.shapeStyleChange(morphStart, 1, 1).shapeStraightEdge(400, 0).shapeCurvedEdge(100, 100, -100, 100);
    startEdges.shapeStraightEdge(-400, -200).shapeEnd();
    // The end outline has the same three edges, a line, a curve and a line, but is interrupted
    // after the first by a style change that moves to 850, 50, the point already reached. Edges
    // still pair up with those of the start only if the reader skips such a record instead of
    // counting it.
    SwfWriter endEdges;
    endEdges.shapeBitWidths(1, 1);
    SwfWriter::StyleChange morphEnd;
    morphEnd.moveTo = std::make_pair(50, 50);
    endEdges.shapeStyleChange(morphEnd, 1, 1).shapeStraightEdge(800, 0);
    morphEnd.moveTo = std::make_pair(850, 50);
    endEdges.shapeStyleChange(morphEnd, 1, 1).shapeCurvedEdge(0, 300, -300, 0).shapeStraightEdge(-500, -300);
    endEdges.shapeEnd();
    const std::int32_t morphBounds[4] = {0, 900, 0, 400};
    for (int tagType : {46, 84})
        shapes.defineMorphShape(tagType, static_cast<std::uint16_t>(tagType), morphBounds, morphBounds,
                                {gradient}, {morphLine}, startEdges.bytes(), endEdges.bytes(), 1);
    writeSeed("swf_movie", "shapes.swf", Bytes(SwfWriter::movie(shapes.showFrame().end().bytes())));
}

// SWF text records with their fonts: the first byte chooses outlines
// loaded (bit 0 clear) and drawing (bit 1 set), the records follow.
void makeSwfTextSeeds()
{
    using testsupport::SwfWriter;
    // Puts the choice byte in front of the records. It closes the record list by calling showFrame
    // and end on the writer passed in, which changes that writer, so each writer can be used for
    // one seed only.
    auto seed = [](const char* name, std::uint8_t choice, SwfWriter& records) {
        std::vector<std::uint8_t> bytes(1, choice);
        const std::vector<std::uint8_t> body = records.showFrame().end().bytes();
        bytes.insert(bytes.end(), body.begin(), body.end());
        writeSeed("swf_text", name, Bytes(bytes));
    };
    SwfWriter::Font2 font;
    font.name = "Fixed";
    font.wideCodes = true;
    font.hasLayout = true;
    font.ascent = 900;
    font.descent = 100;
    // Code, outline and advance are added together so that the three lists stay parallel. The
    // order of the letters fixes the glyph numbers used below: a is 0, b is 1, h is 7, the space
    // is 8 and the star is 9.
    for (char c : std::string("abcdefgh *"))
    {
        font.codes.push_back(static_cast<std::uint16_t>(c));
        font.shapes.push_back(SwfWriter::squareGlyph(20, -500, 400));
        font.advances.push_back(c == ' ' ? 256 : 512);
    }
    font.kerning = {{'a', 'b', -50}};

    SwfWriter::TextRecord styled;
    styled.fontId = 1;
    styled.color = std::array<std::uint8_t, 4>{200, 10, 10, 128};
    styled.x = 20;
    styled.y = 300;
    styled.glyphs = {{0, 240}, {1, 240}, {9, 120}};
    // This record names no font, colour or position, so it goes on with those of the record before
    // it. Its second glyph number, 70, is far beyond the ten glyphs of the font, and its advance
    // is negative.
    SwfWriter::TextRecord continued;
    continued.glyphs = {{2, 240}, {70, -5}};
    SwfWriter::Text text;
    text.id = 10;
    text.records = {styled, continued};
    // The same records in the other text tag, with wider fields for glyph numbers and advances
    // than the values need, so that the reader has to take the widths from the tag.
    SwfWriter::Text text2 = text;
    text2.tagType = 33;
    text2.id = 11;
    text2.glyphBits = 13;
    text2.advanceBits = 21;

    SwfWriter::EditText field;
    field.id = 20;
    field.bounds[1] = 900;
    field.font = std::make_pair(static_cast<std::uint16_t>(1), static_cast<std::uint16_t>(240));
    field.text = "abc defg hab\r\nba\x11gh ab&nbsp;c\x08d";
    field.maxLength = 30;
    field.layout = SwfWriter::EditText::Layout{1, 20, 40, 60, 10};
    field.variable = "_root.value";
    // Copied only after the layout of the field is set. The alignment below is changed through the
    // copied layout, which would not be there to change if the copy were made earlier.
    SwfWriter::EditText password = field;
    password.id = 21;
    password.password = true;
    password.multiline = true;
    password.layout->align = 2;
    password.text = "<p><b>secret</b> words</p>";

    // The font goes first, as the texts refer to it by number, and the settings go last, as they
    // name the text 10 and the field 20. The two seeds after it leave something out in turn: one
    // has the choice byte for no outlines, the other has no font at all.
    SwfWriter all;
    all.defineFont2(font).defineText(text).defineText(text2).defineEditText(field).defineEditText(password);
    all.csmTextSettings(10, 1, 2, 3, 4).csmTextSettings(20, 2, 1, 0, 0);
    seed("texts.bin", 2, all);
    SwfWriter unshaped;
    unshaped.defineFont2(font).defineText(text).defineEditText(field);
    seed("texts_no_outlines.bin", 1, unshaped);
    SwfWriter fontless;
    fontless.defineText(text2).defineEditText(password);
    seed("texts_without_fonts.bin", 2, fontless);
}

// HTML texts of a field.
void makeSwfHtmlSeeds()
{
    // The list goes from plain text to broken markup: relative sizes with signs, percentages and
    // zero, colours with and without a leading sign, single and double quotes, and at the end tags
    // closed in the wrong order and one that is never finished. The position in the list gives the
    // file name, from html0.txt on.
    const char* const texts[] = {
        "plain text",
        "<p>one</p><p>two <b>bold</b> <i>it</i> <u>under</u></p>",
        "<font face=\"Other\" color=\"#ff0000\" size=\"+2\">big red</font> <font color='255' size='50%'>s</font>",
        "<font size=\"-20\">x</font><font size=\"0%\">y</font><font color=red size=\"12\">z</font>",
        "a&nbsp;b&amp;c<br>d<img src=\"pic\" width=\"4\" height=\"2\"> e<img src='x'>",
        "<b><B>x</B>y</b>z</p></b> ab<cd",
    };
    int n = 0;
    for (const char* text : texts)
        writeSeed("swf_html", "html" + std::to_string(n++) + ".txt", std::string(text));
}

// SWF font records: the first byte chooses outlines loaded (even) or not
// (odd), the records follow.
void makeSwfFontSeeds()
{
    using testsupport::SwfWriter;
    // Two outlines shared by the fonts below. The square is convex; the other has a corner at 150,
    // -300 that points inwards, so filling it needs more than a simple fan. Negative values of y
    // lie above the baseline.
    const std::vector<std::uint8_t> square = SwfWriter::squareGlyph(0, -600, 500);
    const std::vector<std::uint8_t> notch =
        SwfWriter::glyphShape({{0, 0}, {300, 0}, {300, -700}, {150, -300}, {0, -700}});
    auto seed = [](const char* name, std::uint8_t choice, SwfWriter& records) {
        std::vector<std::uint8_t> bytes(1, choice);
        const std::vector<std::uint8_t> body = records.showFrame().end().bytes();
        bytes.insert(bytes.end(), body.begin(), body.end());
        writeSeed("swf_font", name, Bytes(bytes));
    };

    // These font records carry only outlines; the codes come in a separate record that must name
    // the same font and give one code for each glyph: two for font 1, three for font 2. One code
    // in the second list is above 255, so that list has to be stored with wide codes.
    SwfWriter font1;
    font1.defineFont(1, {square, notch});
    font1.defineFontInfo(13, 1, "Info", 0x04, {'A', 'B'});
    font1.defineFont(2, {notch, square, notch});
    font1.defineFontInfo(62, 2, "Info2", 0x01, {0x263A, 'x', 'y'}, 1);
    seed("define_font_info.bin", 0, font1);

    SwfWriter::Font2 f2;
    f2.name = "Laid";
    f2.shapes = {square, notch, square};
    f2.codes = {'A', 'V', 'W'};
    f2.hasLayout = true;
    f2.ascent = 900;
    f2.descent = 200;
    f2.leading = 10;
    f2.advances = {600, 620, 700};
    f2.bounds = {{0, 500, -600, 0}, {0, 300, -700, 0}};
    // The pair of A and V appears twice with different values, so a reader that keeps the first
    // and one that keeps the last give different spacing. There are also only two glyph bounds for
    // three glyphs.
    f2.kerning = {{'A', 'V', -100}, {'A', 'V', -80}, {'V', 'W', 12}};
    SwfWriter font2;
    font2.defineFont2(f2);
    font2.defineFontAlignZones(1, 1, {{{{0x4000, 0x3C00}}, true, true}, {}, {{{0x4200, 0x4000}}, false, true}});
    // Written byte by byte: the font number 1 in two bytes with the low one first, then the new
    // name with its closing zero, then a second, empty text that is just a zero.
    std::vector<std::uint8_t> nameRecord = {1, 0};
    for (char c : std::string("Renamed"))
        nameRecord.push_back(static_cast<std::uint8_t>(c));
    nameRecord.push_back(0);
    nameRecord.push_back(0);
    font2.record(88, nameRecord);
    seed("define_font2_layout.bin", 0, font2);
    SwfWriter unshaped;
    unshaped.defineFont2(f2);
    seed("define_font2_no_outlines.bin", 1, unshaped);

    // Starts from the layout font, so outlines, advances and bounds carry over while the tag, the
    // number, the codes and the kerning change. Two codes need 16 bits, and the kerning pair uses
    // those same two, so it can only match if kerning is read at the wide size as well.
    SwfWriter::Font2 f3 = f2;
    f3.tagType = 75;
    f3.id = 3;
    f3.wideOffsets = true;
    f3.wideCodes = true;
    f3.codes = {0x4E2D, 0x6587, 'Z'};
    f3.kerning = {{0x4E2D, 0x6587, -40}};
    SwfWriter font3;
    font3.defineFont2(f3);
    seed("define_font3_wide.bin", 0, font3);

    // The second glyph is said to start at 60000, far past the end of the record, the third shares
    // the start of the first, and the code table is placed at 3, before the outlines. The other
    // two records point outside too: an offset of 2000 for a single glyph, and zones for a font 9
    // that this file does not contain.
    SwfWriter::Font2 lying = f2;
    lying.offsets = std::vector<std::uint32_t>{8, 60000, 8};
    lying.codeTableOffset = 3;
    SwfWriter hostile;
    hostile.defineFont2(lying);
    hostile.defineFont(4, {square}, std::vector<std::uint16_t>{2000});
    hostile.defineFontAlignZones(9, 0, {});
    seed("lying_offsets.bin", 0, hostile);
}

// Scripts as a DoAction record's body: loops, functions of both kinds with
// their preloads, classes, literals, enumeration, the constant pool,
// strings, with blocks, arrays and the built-in classes.
void makeSwfActionSeeds()
{
    using testsupport::ActionAssembler;
    namespace act = testsupport::act;
    // Adds the closing action to a copy of the bytes, so the assembler passed in stays as it was.
    // Scripts given to this function must not bring a closing action of their own.
    auto seed = [](const char* name, const ActionAssembler& a) {
        std::vector<std::uint8_t> bytes = a.bytes();
        bytes.push_back(act::End);
        writeSeed("swf_actions", name, Bytes(bytes));
    };

    ActionAssembler loop;
    // The variable starts at 0 and each round adds one, traces it and compares it with 10, so the
    // trace reads 1 to 10 and the script ends. The name is pushed twice because reading the
    // variable uses up one copy, while the store at the end of the line needs the other below the
    // new value.
    loop.push({"i", 0}).op(act::SetVariable).label("top");
    loop.push({"i", "i"}).op(act::GetVariable).op(act::Increment).op(act::SetVariable);
    loop.push({"i"}).op(act::GetVariable).op(act::Trace).push({"i"}).op(act::GetVariable).push({10});
    loop.op(act::Less2).branchIfTrue("top").op(act::GetTime).op(act::Pop);
    seed("loop.act", loop);

    ActionAssembler fib;
    // The parameter n is in register 2, as the function's definition below says. The base case
    // returns n when it is below 2; otherwise the two calls leave their results on the stack and
    // the addition joins them. Before each call the stack holds the argument, then the number of
    // arguments, then the name on top.
    fib.push({ActionAssembler::reg(2), 2}).op(act::Less2).branchIfTrue("small");
    fib.push({ActionAssembler::reg(2), 1}).op(act::Subtract).push({1, "fib"}).op(act::CallFunction);
    fib.push({ActionAssembler::reg(2), 2}).op(act::Subtract).push({1, "fib"}).op(act::CallFunction);
    fib.op(act::Add2).op(act::Return).label("small").push({ActionAssembler::reg(2)}).op(act::Return);
    ActionAssembler all;
    all.push({ActionAssembler::reg(1)}).op(act::Trace).push({ActionAssembler::reg(3), "length"}).op(act::GetMember);
    all.op(act::Trace).push({ActionAssembler::reg(6), "Math"}).op(act::GetMember).op(act::Trace);
    ActionAssembler functions;
    functions.defineFunction2("fib", 2, 0x002 | 0x008 | 0x020, {{2, "n"}}, fib);
    functions.defineFunction2("all", 6, 0x1D5, {{0, "x"}}, all);
    functions.defineFunction("plain", {"a", "b"}, ActionAssembler().push({"a"}).op(act::GetVariable).op(act::Return));
    // Computes the number for 12, which is 144, by plain recursion, so the call depth and the
    // number of calls are real but small. Larger arguments would raise the cost of the seed
    // steeply, and with it the time of each input grown from it.
    functions.push({12, 1, "fib"}).op(act::CallFunction).op(act::Trace);
    functions.push({"arg", 1, "all"}).op(act::CallFunction).op(act::Pop);
    // Arguments are pushed last one first. Read from the top, the stack gives the name, the count
    // 2, then 1 for a and 2 for b, so the function returns 1. The next lines do the same through
    // the call method: the function itself is the object, its first argument takes the place of
    // this, and a is again 1.
    functions.push({2, 1, 2, "plain"}).op(act::CallFunction).op(act::Trace);
    functions.push({3, 1, "plain"}).op(act::GetVariable).push({2, "plain"}).op(act::GetVariable).push({"call"});
    functions.op(act::CallMethod).op(act::Trace);
    seed("functions.act", functions);

    ActionAssembler ctorA;
    ctorA.push({"this"}).op(act::GetVariable).push({"fromA", "x"}).op(act::GetVariable).op(act::SetMember);
    ActionAssembler ctorB;
    ctorB.push({"x"}).op(act::GetVariable).push({1, "super"}).op(act::GetVariable).push({""}).op(act::CallMethod);
    ActionAssembler resolve;
    resolve.push({"r:", "n"}).op(act::GetVariable).op(act::Add2).op(act::Return);
    ActionAssembler objects;
    objects.defineFunction("A", {"x"}, ctorA).defineFunction("B", {"x"}, ctorB);
    // The subclass is pushed before its base. It has to happen before the object is made in the
    // next line, or the test for an instance of A two lines on would have no chain to follow.
    objects.push({"B"}).op(act::GetVariable).push({"A"}).op(act::GetVariable).op(act::Extends);
    objects.push({"obj", 7, 1, "B"}).op(act::NewObject).op(act::SetVariable);
    objects.push({"obj"}).op(act::GetVariable).push({"A"}).op(act::GetVariable).op(act::InstanceOf).op(act::Trace);
    // Sets a handler that is asked for members which do not exist. Reading the member nowhere just
    // below then returns its name behind the prefix, so the trace shows r:nowhere instead of an
    // undefined value.
    objects.push({"obj"}).op(act::GetVariable).push({"__resolve"}).defineFunction("", {"n"}, resolve);
    objects.op(act::SetMember).push({"obj"}).op(act::GetVariable).push({"nowhere"}).op(act::GetMember);
    objects.op(act::Trace).push({"lit", "k", 1, "j", 2, 2}).op(act::InitObject).op(act::SetVariable);
    // Enumerating leaves the member names on the stack above a null that marks the end. Each round
    // copies the top value, compares the copy with null and, if it differs, traces the original,
    // so the stack shrinks by one. At the end the null itself is still there and is popped.
    objects.push({"obj"}).op(act::Enumerate).label("next").op(act::PushDuplicate).push({ActionAssembler::null()});
    objects.op(act::Equals2).branchIfTrue("done").op(act::Trace).jump("next").label("done").op(act::Pop);
    objects.push({"obj"}).op(act::GetVariable).push({"fromA"}).op(act::Delete).op(act::Trace);
    objects.push({"lit"}).op(act::Delete2).op(act::Trace);
    seed("objects.act", objects);

    ActionAssembler strings;
    // The pool has four entries, 0 to 3. The index 9 pushed at the end of this script lies outside
    // it and tests what a missing entry yields.
    strings.constantPool({"hello", "world", "length", "substring"});
    strings.push({ActionAssembler::pool8(0), ActionAssembler::pool8(1)}).op(act::StringAdd).op(act::PushDuplicate);
    // The joined text is helloworld, of length 10. The copy made before the length was taken is
    // still on the stack, and the extraction of 3 characters from position 2 gives ell, as
    // positions count from one.
    strings.op(act::StringLength).op(act::Trace).push({2, 3}).op(act::StringExtract).op(act::Trace);
    strings.push({"\xC3\xA9"}).op(act::CharToAscii).op(act::AsciiToChar).op(act::ToNumber).op(act::ToString);
    strings.push({"10", 9}).op(act::Less2).push({"a", "b"}).op(act::StringLess).op(act::And).op(act::Trace);
    // A shift by 40 is wider than the 32 bits of the value, and a shift without sign by 0 turns -1
    // into a large positive number before the next operation makes it a signed one again. The line
    // after takes a remainder by zero, which gives no number although its type is still number.
    strings.push({-8, 40}).op(act::BitRShift).push({-1, 0}).op(act::BitURShift).op(act::BitXor).op(act::Trace);
    strings.push({7, 0}).op(act::Modulo).op(act::TypeOf).op(act::Trace).push({ActionAssembler::pool16(9)});
    seed("strings.act", strings);

    ActionAssembler inner;
    inner.push({"x"}).op(act::GetVariable).op(act::Trace).push({"y", 2}).op(act::SetVariable);
    inner.defineFunction("scoped", {}, ActionAssembler().push({"x"}).op(act::GetVariable).op(act::Return));
    ActionAssembler scopes;
    // The object has the one member x with the value 1. The function made inside the block is
    // called after the block has ended, and x exists only in that object, so the call finds it
    // only if the function has kept the scope in which it was made.
    scopes.push({"o", "x", 1, 1}).op(act::InitObject).op(act::SetVariable);
    scopes.push({"o"}).op(act::GetVariable).with(inner);
    scopes.push({0, "scoped"}).op(act::CallFunction).op(act::Trace).push({true}).op(act::Pop);
    seed("with.act", scopes);

    ActionAssembler arrays;
    // The elements are pushed in reverse, so the array reads a, b, c. Storing in a register leaves
    // the value on the stack, which is why a pop follows. The register is then used as the object
    // in the calls below: push makes the length 4 and pop brings back d and a length of 3.
    arrays.push({"c", "b", "a", 3}).op(act::InitArray).storeRegister(0).op(act::Pop);
    arrays.push({"d", 1, ActionAssembler::reg(0), "push"}).op(act::CallMethod).op(act::Trace);
    arrays.push({0, ActionAssembler::reg(0), "pop"}).op(act::CallMethod).op(act::Trace);
    arrays.push({ActionAssembler::reg(0)}).op(act::ToString).op(act::Trace);
    arrays.push({11, 1, "Array"}).op(act::NewObject).op(act::ToString).op(act::Trace);
    arrays.push({ActionAssembler::reg(0), "length"}).op(act::GetMember).op(act::Trace);
    seed("arrays.act", arrays);

    ActionAssembler builtins;
    // One text serves several calls. Its trailing comma makes the split give an empty last piece,
    // and its two-byte letter shows whether positions are counted in characters or in bytes.
    builtins.push({"s", "a,\xC3\xA9,b,"}).op(act::SetVariable);
    builtins.push({",", 1, "s"}).op(act::GetVariable).push({"split"}).op(act::CallMethod).op(act::Trace);
    builtins.push({2, "b", 2, "s"}).op(act::GetVariable).push({"lastIndexOf"}).op(act::CallMethod).op(act::Trace);
    builtins.push({1, 2, 2, "s"}).op(act::GetVariable).push({"substr"}).op(act::CallMethod).op(act::Trace);
    builtins.push({-2, 1, "s"}).op(act::GetVariable).push({"slice"}).op(act::CallMethod).op(act::Trace);
    // The codes are pushed in reverse, so 72 comes first and the result is Hi. A few lines on,
    // 3000000000 is more than a signed 32-bit number holds, so a parser that works in that type
    // gives itself away.
    builtins.push({105, 72, 2, "s"}).op(act::GetVariable).push({"fromCharCode"}).op(act::CallMethod).op(act::Trace);
    builtins.push({16, 1, -255}).push({"toString"}).op(act::CallMethod).op(act::Trace);
    builtins.push({"3000000000", 1, "parseInt"}).op(act::CallFunction).op(act::Trace);
    builtins.push({"1e3", 1, "parseFloat"}).op(act::CallFunction).op(act::Trace);
    builtins.push({2, 1, 2, "Math"}).op(act::GetVariable).push({"max"}).op(act::CallMethod).op(act::Trace);
    builtins.push({0, "Math"}).op(act::GetVariable).push({"random"}).op(act::CallMethod).op(act::Trace);
    builtins.push({"d", 0, "Date"}).op(act::NewObject).op(act::SetVariable);
    builtins.push({0, "d"}).op(act::GetVariable).push({"getFullYear"}).op(act::CallMethod).op(act::Trace);
    builtins.push({"nc", 0, "NetConnection"}).op(act::NewObject).op(act::SetVariable);
    builtins.push({ActionAssembler::null(), 1, "nc"}).op(act::GetVariable).push({"connect"}).op(act::CallMethod);
    builtins.op(act::Trace).push({0, "NetStream"}).op(act::NewObject).op(act::Trace);
    seed("builtins.act", builtins);
}

// Every seed of target from gives target to as well.
// A class whose constructor uses every instruction the executor knows,
// calling a method of its own and the global trace.
testsupport::AbcBuilder abcClassSeed()
{
    testsupport::AbcBuilder b;
    // These indices are placed straight into the byte code, where an index is stored in a variable
    // number of bytes. Below 128 it takes one byte, so the narrowing is right only while the pools
    // stay that small. The builder gives each index back when the entry is added, so entries come
    // before the code that uses them.
    const std::uint8_t trace = static_cast<std::uint8_t>(b.qname("", "trace"));
    const std::uint8_t who = static_cast<std::uint8_t>(b.qname("", "who"));
    const std::uint8_t helper = static_cast<std::uint8_t>(b.qname("", "helper"));
    const std::uint8_t text = static_cast<std::uint8_t>(b.string("made"));
    const std::uint8_t number = static_cast<std::uint8_t>(b.integer(-70000));
    const std::uint8_t real = static_cast<std::uint8_t>(b.real(2.5));
    const std::uint32_t help = b.method("helper", {0xD0, 0x30, 0x5D, trace, 0xD1, 0x4F, trace, 0x01, 0x47}, 2);
    const std::uint32_t ctor = b.method(
        "Hero", {0xD0, 0x30, 0xD0, 0x49, 0x00, 0x5D, trace, 0x2C, text, 0x4F, trace, 0x01, 0xD0, 0x24, 0xFF, 0x68,
                 who, 0xD0, 0x2D, number, 0x2F, real, 0x4F, helper, 0x02, 0x5E, who, 0x60, trace, 0xD0, 0x66, who,
                 0xD2, 0xD3, 0x47},
        3);
    // The default value of this member is the integer -70000 from the pool, by the index taken
    // above. The method trait in the class likewise needs the number that adding the helper
    // returned, so methods are added before the class.
    testsupport::AbcBuilder::Trait limit = b.slotTrait("limit", 6);
    limit.valueIndex = number;
    limit.valueKind = 0x03;
    b.addClass("game", "Hero", ctor, {b.slotTrait("speed"), limit, b.methodTrait("helper", help)});
    return b;
}

// ActionScript 3 blocks: every pool and multiname kind, methods with
// optional parameters and parameter names, metadata, every trait kind,
// scripts, bodies with exceptions and traits, and a class to run.
void makeSwfAbcSeeds()
{
    using testsupport::AbcBuilder;
    writeSeed("swf_abc", "class.abc", Bytes(abcClassSeed().bytes()));

    // Works on a copy of the runnable class and adds to it, so the pools and methods already there
    // keep their indices and new entries get the next ones.
    AbcBuilder every = abcClassSeed();
    every.uints = {4000000000u};
    every.nsSets = {{1, 2}};
    every.namespaces.push_back({0x08, every.string("private")});
    every.multinames.push_back({0x09, 0, every.string("width"), 1});
    every.multinames.push_back({0x0F, 0, every.string("height"), 0});
    every.multinames.push_back({0x11, 0, 0, 0});
    every.multinames.push_back({0x1B, 0, 0, 1});
    every.multinames.push_back({0x0D, 1, 1, 0});
    // Two parameters, one of them with a default value, and a name for each given as an index into
    // the strings. The lists depend on each other: there may be no more default values than
    // parameters, and one name for each parameter.
    AbcBuilder::Method options;
    options.paramTypes = {0, 0};
    options.name = every.string("options");
    options.flags = 0x88;
    options.options = {{1, 0x03}};
    options.paramNames = {1, 2};
    every.methods.push_back(options);
    AbcBuilder::Metadata md;
    md.name = every.string("Event");
    md.items = {{1, 2}};
    every.metadata = {md};
    AbcBuilder::Trait tagged = every.methodTrait("tagged", 0, 2);
    tagged.attributes = 0x4;
    tagged.metadata = {0};
    // This replaces the members that abcClassSeed gave the class instead of adding to them; the
    // file is here for its variety and class.abc is the one to run.
    every.classes[0].traits = {tagged, every.methodTrait("Inner", 0, 4), every.methodTrait("fn", 0, 5)};
    AbcBuilder::Script script;
    script.traits = {every.methodTrait("Hero", 0, 4)};
    every.scripts = {script};
    AbcBuilder::Body extra;
    // The body belongs to the method added last, the one with the optional parameter. The index is
    // taken from the current size, so adding another method between that one and this line would
    // attach the body to the wrong method.
    extra.method = static_cast<std::uint32_t>(every.methods.size() - 1);
    extra.code = {0x24, 0x01, 0x48};
    extra.exceptions = {{0, 1, 2, 0, 0}};
    extra.traits = {every.slotTrait("local")};
    every.bodies.push_back(extra);
    writeSeed("swf_abc", "every_kind.abc", Bytes(every.bytes()));

    AbcBuilder empty;
    empty.emptyPoolsCountOne = true;
    writeSeed("swf_abc", "empty.abc", Bytes(empty.bytes()));
}

// Reads each file of one corpus folder and writes it under the same name for another target. It
// works from what is on disk, so the first corpus must have been written earlier in the run; files
// left there by an older run are copied too. A missing folder is no error here, and the check at
// the end of main reports the target only if it has no folder at all.
void copySeeds(const char* from, const char* to)
{
    const std::string folder = g_seedRoot + "/" + from;
    DIR* seeds = opendir(folder.c_str());
    if (!seeds)
        return;
    while (const dirent* entry = readdir(seeds))
    {
        // Leaves out the entries for the folder itself and its parent, which readdir also returns,
        // and with them any hidden file.
        if (entry->d_name[0] == '.')
            continue;
        FILE* f = std::fopen((folder + "/" + entry->d_name).c_str(), "rb");
        if (!f)
            continue;
        std::string bytes;
        char chunk[4096];
        // Reads until fread returns 0, which covers the end of the file and also an empty file,
        // and appends by count so that zero bytes survive.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.append(chunk, n);
        std::fclose(f);
        writeSeed(to, entry->d_name, bytes);
    }
    closedir(seeds);
}

// The rewriting tool reads what the movie reader does: the same movies.
void makeSwfRewriteSeeds()
{
    copySeeds("swf_movie", "swf_rewrite");
}

// Movies to play: timelines with nested clips, jumps, clip actions and init
// actions, then every movie of the reader's seeds.
void makeSwfPlaySeeds()
{
    using testsupport::ActionAssembler;
    using testsupport::SwfWriter;
    using testsupport::TimelineBuilder;
    namespace act = testsupport::act;
    using Frame = TimelineBuilder::Frame;
    // Makes a small action block that traces one text and is closed, so the trace of a played
    // movie shows which frame or event ran, and in what order.
    auto traced = [](const std::string& text) {
        ActionAssembler a;
        a.push({text}).op(act::Trace).end();
        return a.bytes();
    };
    TimelineBuilder t;
    t.square(1, 400).square(4, 200);
    // Three frames that place square 1 at depth 1, move it, and then replace it with square 4 at
    // the same depth, so each kind of change to an existing entry happens once and in an order
    // that makes sense.
    t.sprite(2, {Frame().place(1, 1, "sq", 100, 0).action(traced("in0")), Frame().move(1, 300, 0),
                 Frame().replace(1, 4).action(traced("in2"))});
    ActionAssembler jump;
    // Goes back to the first frame and plays on. It sits in the fourth and last frame of the
    // movie, so the first one is entered a second time with what the later frames have left
    // behind.
    jump.gotoFrame(0).op(act::Play).end();
    writeSeed("swf_play", "nested.swf",
              Bytes(t.movie({Frame().place(1, 2, "inner").action(traced("r0")),
                             Frame().placeWithActions(2, 2, "other", {{0x3, 0, traced("ev")}}),
                             Frame().remove(1).initAction(2, traced("init")), Frame().action(jump.bytes())})));
    TimelineBuilder self;
    // Sprite 2 places sprite 2, so each instance would contain another without end. The movie is
    // valid as a file; a player has to set the limit itself.
    self.sprite(2, {Frame().place(1, 2, "again")});
    writeSeed("swf_play", "self_placing.swf", Bytes(self.movie({Frame().place(1, 2)})));
    writeSeed("swf_play", "many_frames.swf",
              Bytes(TimelineBuilder().square(1, 100).movie({Frame().place(1, 1), Frame().remove(1)},
                                                            SwfWriter::Movie(), 65535)));

    SwfWriter abc;
    // The class is bound to the number 0, which stands for the movie itself, and to sprite 2. The
    // name has to be the package and class name used in abcClassSeed. The records go in before
    // sprite 2 is placed, so the class is known when the instance is made.
    abc.doABC("classes", abcClassSeed().bytes()).symbolClass({{0, "game.Hero"}, {2, "game.Hero"}});
    TimelineBuilder classes;
    classes.sprite(2, {Frame(), Frame()});
    writeSeed("swf_play", "abc_classes.swf", Bytes(classes.movie({Frame().raw(abc.bytes()).place(1, 2)})));

    // Has to stay in this function, because makeSwfDrawSeeds takes all that the play target has
    // and gets the reader's movies in that way.
    copySeeds("swf_movie", "swf_play");
}

// Buttons of both records, with filters and blend modes, actions on every
// transition and on keys, sounds, records nesting the button, and a button
// inside a clip.
void makeSwfButtonSeeds()
{
    using testsupport::ActionAssembler;
    using testsupport::SwfWriter;
    using testsupport::TimelineBuilder;
    namespace act = testsupport::act;
    using Frame = TimelineBuilder::Frame;
    auto traced = [](const std::string& text) {
        ActionAssembler a;
        a.push({text}).op(act::Trace).end();
        return a.bytes();
    };
    auto record = [](std::uint8_t flags, std::uint16_t id, std::int32_t x) {
        SwfWriter::ButtonRecord r;
        r.flags = flags;
        r.characterId = id;
        r.matrix = SwfWriter::Matrix::translation(x, 0);
        return r;
    };
    SwfWriter::Button2 b;
    b.id = 2;
    b.flags = 1;
    SwfWriter::ButtonRecord filtered = record(0x0F, 1, 0);
    filtered.filterList = std::vector<std::uint8_t>{1, 1, 0, 0, 4, 0, 0, 0, 2, 0, 0x08};
    filtered.blendMode = 3;
    filtered.cxform.hasMult = true;
    // The first record sets all four low bits of the flags and the others one bit each, so a
    // character that is there in all states is mixed with some that come and go. Number 3 is a
    // sprite and number 1 a square, both defined before the button.
    b.records = {filtered, record(0x02, 1, 400), record(0x04, 3, 0), record(0x08, 1, 800)};
    // Nine blocks, each with a single condition bit, 1 up to 256. Each traces the number of its
    // bit, so the output tells which condition was met.
    for (int bit = 0; bit < 9; ++bit)
    {
        SwfWriter::ButtonAction a;
        a.conditions = static_cast<std::uint16_t>(1 << bit);
        a.actions = traced("bit" + std::to_string(bit));
        b.actions.push_back(a);
    }
    for (std::uint16_t key : {13, 65, 1})
    {
        SwfWriter::ButtonAction a;
        // The key number sits above the nine condition bits, in the seven bits left of the 16. For
        // 65 the value is 33280, which still fits; a key above 127 would lose its top bits in the
        // cast.
        a.conditions = static_cast<std::uint16_t>(key << 9);
        a.actions = traced("key");
        b.actions.push_back(a);
    }
    SwfWriter defineSound;
    defineSound.u16(5).u8(0x02).u32(4).u32(0x80808080u);
    SwfWriter::SoundInfo loops;
    loops.loops = 2;
    loops.envelope = {{{0, 100, 200}}};
    SwfWriter::SoundInfo stop;
    stop.stop = true;
    TimelineBuilder t;
    t.square(1, 400).sprite(3, {Frame().place(1, 1), Frame().move(1, 100, 0)});
    // Definitions come in the order of use: the sound 5 first, then the button that shows
    // characters 1 and 3, then the sounds of that button, which name both. The sound list has four
    // places, and the third has sound number 0 and no settings.
    t.raw(SwfWriter().record(14, defineSound.bytes()).defineButton2(b).bytes());
    t.raw(SwfWriter().defineButtonSound(2, {{{5, loops}, {5, stop}, {0, {}}, {5, SwfWriter::SoundInfo()}}}).bytes());
    t.raw(SwfWriter().defineButton(6, {record(0x0F, 1, 0), record(0x08, 3, 0)}, traced("release")).bytes());
    writeSeed("swf_button", "buttons.swf",
              Bytes(t.movie({Frame().place(1, 2, "b2").place(2, 6, "b1", 1000, 0), Frame().remove(2)})));

    // A button showing itself, and a clip holding a button that shows the clip.
    SwfWriter::Button2 self;
    // Two circles at once. The button shows itself directly, and it also shows sprite 3, which
    // places the button again. A limit that looks only at a character containing itself would stop
    // the first and miss the second.
    self.id = 2;
    self.records = {record(0x0F, 2, 0), record(0x0F, 3, 0)};
    TimelineBuilder nest;
    nest.square(1, 100).raw(SwfWriter().defineButton2(self).bytes()).sprite(3, {Frame().place(1, 2, "inner")});
    writeSeed("swf_button", "nesting.swf", Bytes(nest.movie({Frame().place(1, 3, "clip")})));
}

// Bitmap fonts: both kinds of packet, empty glyphs, a glyph larger than the
// fuzz atlas, many small glyphs that fill it.
void makeSwfFntSeeds()
{
    using testsupport::FntWriter;
    // The cell is 6 by 8, so a glyph has 48 pixels, the bound of the inner loop; changing the size
    // means changing the loop too. There are 40 glyphs from code 32 on, which reaches code 71.
    FntWriter f;
    f.width = 6;
    f.height = 8;
    f.baseline = 6;
    f.spacing = 1;
    f.firstCode = 32;
    for (int i = 0; i < 40; ++i)
    {
        FntWriter::Glyph g;
        g.left = static_cast<std::uint16_t>(i % 3);
        g.right = 5;
        // Glyphs 1, 6, 11 and so on get no pixels, 8 of the 40. In the others three equal pixels
        // alternate with four that all differ, because their position is added to the colour, so
        // both runs and single values have to be packed.
        if (i % 5 != 1)
        {
            for (int p = 0; p < 48; ++p)
                g.pixels.push_back(p % 7 < 3 ? 0xFFFF0000u : 0xFF00FF00u + static_cast<std::uint32_t>(p));
        }
        f.glyphs.push_back(g);
    }
    writeSeed("swf_fnt", "small.fnt", Bytes(f.bytes()));
    FntWriter big;
    big.width = 140;
    big.height = 20;
    big.firstCode = 65;
    FntWriter::Glyph wide;
    // The last column of a cell 140 wide is 139, so the glyph takes the full width, and its pixel
    // list has exactly 140 times 20 entries.
    wide.right = 139;
    wide.pixels.assign(140 * 20, 0x80FFFFFFu);
    big.glyphs.push_back(wide);
    FntWriter::Glyph runs;
    // This glyph gets its packed data ready made instead of pixels. It is one packet with a count
    // of 128, while the cell has 2800 pixels, so the data ends long before the glyph is full.
    runs.body = FntWriter::packet(true, {0xFF0000FFu}, 128);
    big.glyphs.push_back(runs);
    writeSeed("swf_fnt", "wide.fnt", Bytes(big.bytes()));
}

// Movies to draw: masks (flat, nested through a sprite, a sprite with a
// blend mode as the mask), then every movie the play target starts from.
void makeSwfDrawSeeds()
{
    using testsupport::SwfWriter;
    using testsupport::TimelineBuilder;
    using Frame = TimelineBuilder::Frame;
    // Places a character as a mask: what is placed above its own depth, up to the clip depth, is
    // shown only where the mask is. The record type depends on the blend mode, because only the
    // newer one has a field for it; without a mode the older type is used.
    auto masked = [](std::uint16_t depth, std::uint16_t id, std::uint16_t clipDepth, std::int32_t x,
                     std::optional<std::uint8_t> blend = std::nullopt) {
        SwfWriter::Placement p;
        p.tagType = blend ? 70 : 26;
        p.depth = depth;
        p.characterId = id;
        SwfWriter::Matrix m;
        m.translateX = x;
        p.matrix = m;
        p.clipDepth = clipDepth;
        p.blendMode = blend;
        return SwfWriter().placeObject(p).bytes();
    };
    TimelineBuilder t;
    t.square(1, 2000).square(2, 1200);
    // The mask at depth 1 reaches to depth 3, so it covers the square at depth 2. This sprite is
    // itself placed under a mask in the movie below, which makes the two masks nest.
    t.sprite(3, {Frame().raw(masked(1, 2, 3, 400)).place(2, 1, "inner", 0, 0)});
    t.sprite(4, {Frame().place(1, 1, "blended")});
    // The first mask sits at depth 1 and reaches to 5, so it covers the sprite at 2 and the square
    // at 3. The second sits at 6 and reaches to 8, so it covers the shape at 7. The two ranges do
    // not overlap; the only nesting is the one inside sprite 3.
    writeSeed("swf_draw", "masks.swf",
              Bytes(t.movie({Frame()
                                 .raw(masked(1, 1, 5, 0))
                                 .place(2, 3, "nested")
                                 .place(3, 1, "masked", 600, 600)
                                 .raw(masked(6, 4, 8, 1000, 3))
                                 .place(7, 2, "under_sprite_mask", 1200, 0)})));

    // Takes over all that makeSwfPlaySeeds has written, which includes the copies of the reader's
    // movies, so that function has to run first. Without the folder the masks above remain the
    // only seeds.
    DIR* movies = opendir((g_seedRoot + "/swf_play").c_str());
    if (!movies)
        return;
    while (const dirent* entry = readdir(movies))
    {
        if (entry->d_name[0] == '.')
            continue;
        FILE* f = std::fopen((g_seedRoot + "/swf_play/" + entry->d_name).c_str(), "rb");
        if (!f)
            continue;
        std::string bytes;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.append(chunk, n);
        std::fclose(f);
        writeSeed("swf_draw", entry->d_name, bytes);
    }
    closedir(movies);
}

// ---- SWF cache files ----

void makeSwfCacheSeeds()
{
    using testsupport::SwfWriter;
    std::vector<std::uint8_t> movieBytes = rookfuzz::swfCacheFuzzMovie();
    // The loaders have to be registered before the movie is read, as reading looks them up by tag;
    // they are cleared at the end, after the movie has been released.
    swf::ensure_loaders_registered();
    swf::movie_def_impl* movie = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    movie->add_ref();
    movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(movieBytes.size()), movieBytes.data()));
    // Saves the cache of the movie in the state it is in at the moment of the call, so the two
    // calls below give different files. The bytes are copied into a string because the memory
    // buffer belongs to the local file object and ends with it.
    auto written = [&]() {
        swf::ev_file out(swf::ev_file::memory_buffer);
        movie->output_cached_data(&out, swf::cache_options());
        const swf::membuf* b = out.get_memory_buffer();
        return std::string(reinterpret_cast<const char*>(b->data()), static_cast<std::size_t>(b->size()));
    };
    writeSeed("swf_cache", "no_meshes.gsc", written());
    for (int id : {1, 0x8002})
    {
        // The cast is not checked, so both numbers must belong to shapes in the movie used here.
        // Each shape is displayed at two scales, 1 and 5, between the two saves, and what this
        // leaves in the shapes is what makes the second file differ from the first.
        swf::shape_character_def* shape = static_cast<swf::shape_character_def*>(movie->get_character_def(id));
        shape->display(swf::matrix(), swf::cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        shape->display(swf::matrix(), swf::cxform(), 5.0f, shape->get_fill_styles(), shape->get_line_styles());
    }
    writeSeed("swf_cache", "two_shapes.gsc", written());
    movie->drop_ref();
    swf::clears_tag_loaders();
}

// ---- polygon clipper text ----

// Two polygons in the clipper's text form, the first with hole flags and
// the second without, as the swf_pclip target reads them.
void makeSwfPclipSeeds()
{
    typedef std::vector<std::vector<swf::pclip_vertex>> Contours;
    // Lets the clipper's own writer produce the text, so the seeds follow the form its reader
    // takes. Hole flags apply to the first polygon only, and a contour without an entry in the
    // list counts as no hole.
    auto text = [](const Contours& a, const std::vector<int>& holes, const Contours& b) {
        char* buffer = nullptr;
        std::size_t size = 0;
        // The stream writes into memory that it allocates itself. The pointer and the size are
        // reliable only after the stream is closed, so the close comes before the string is made,
        // and the memory is then freed here. The clipper is reset before and after, so no seed
        // starts from what another left.
        std::FILE* out = open_memstream(&buffer, &size);
        swf::pclip_reset();
        for (int which = 0; which < 2; ++which)
        {
            swf::pclip_polygon p = {0, nullptr, nullptr};
            const Contours& contours = which ? b : a;
            for (std::size_t c = 0; c < contours.size(); ++c)
            {
                swf::pclip_vertex_list list = {static_cast<int>(contours[c].size()),
                                               const_cast<swf::pclip_vertex*>(contours[c].data())};
                swf::pclip_add_contour(&p, &list, which == 0 && c < holes.size() ? holes[c] : 0);
            }
            swf::pclip_write_polygon(out, which == 0, &p);
        }
        std::fclose(out);
        std::string bytes(buffer, size);
        std::free(buffer);
        swf::pclip_reset();
        return bytes;
    };
    // The corners go round in one direction, starting at the first point given, so two boxes made
    // here have the same orientation, also when one of them serves as a hole.
    auto box = [](float x0, float y0, float x1, float y1) {
        return std::vector<swf::pclip_vertex>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    };
    // The boxes overlap in the unit square from 1, 1 to 2, 2. The next seed is a frame, 4 wide
    // with a hole 2 wide, and a box that cuts through the frame and the hole.
    writeSeed("swf_pclip", "squares.txt", text({box(0, 0, 2, 2)}, {0}, {box(1, 1, 3, 3)}));
    writeSeed("swf_pclip", "frame_and_hole.txt",
              text({box(0, 0, 4, 4), box(1, 1, 3, 3)}, {0, 1}, {box(2, -1, 5, 2)}));
    writeSeed("swf_pclip", "six_crossings.txt",
              text({{{50, 0}, {95, 74}, {5, 76}}}, {0}, {{{50, 100}, {96, 26}, {4, 24}}}));
    // One edge of the first triangle runs from 22 to 23 on the line x = 34, and the second
    // triangle has an edge on the same line from 33 to 1. The two overlap instead of crossing, so
    // there is no single point of intersection.
    writeSeed("swf_pclip", "shared_line.txt",
              text({{{34, 22}, {34, 23}, {11, 9}}}, {0}, {{{26, 23}, {34, 33}, {34, 1}}}));
    std::vector<swf::pclip_vertex> star, crossing;
    for (int i = 0; i < 24; ++i)
    {
        // Even points lie at radius 25 and odd ones at 10, and the step is one 24th of a turn, so
        // the first outline is a star with 12 tips. The second goes 2.3 radians at a time, almost
        // nine times round, so its edges cross each other many times.
        const float r = i % 2 ? 10.0f : 25.0f;
        star.push_back({50 + r * std::cos(i * 0.2618f), 50 + r * std::sin(i * 0.2618f)});
        crossing.push_back({50 + 30 * std::cos(i * 2.3f), 45 + 30 * std::sin(i * 2.3f)});
    }
    // The box is a hole that stays inside the star: its corners are about 7.1 from the centre, and
    // the star comes no closer than 10.
    writeSeed("swf_pclip", "star_and_crossing.txt", text({star, box(45, 45, 55, 55)}, {0, 1}, {crossing}));
}

// ---- COLLADA resource images ----

void makeColladaImageSeeds()
{
    using namespace testsupport;
    // Nodes are filled from the inside out: the child is complete before it is put into its
    // parent, since the parent takes it into a list and later changes to the local object would
    // not reach it.
    BcolNodeDesc child;
    child.id = "child";
    child.name = "Child";
    child.scopeId = "scope-child";
    child.instances.push_back({4, "#lamp", "", {}, 0, {}});
    BcolNodeDesc top;
    top.id = "top";
    top.name = "Top";
    top.position[0] = 1;
    top.rotation[3] = 0.75f;
    top.hasUserProperty = true;
    top.userProperty = "glow=1";
    top.billboard = true;
    top.children.push_back(child);
    // An address is a number sign and an id. The box is looked for in another file, and #fire and
    // #wind name nothing in this document, so the reader meets local, external and unresolved
    // references in one node.
    top.instances = {{3, "#box", "parts/other.bcol", {{"", "#m0", 2}, {"mats.bcol", "#m1", 0}}, 7, {}},
                     {1, "#cam", "", {}, 0, {}},
                     {9, "#fire", "", {}, 5, {"#wind"}}};

    BcolDocument doc;
    doc.sharedKeyTimes = 1;
    doc.visualScenes.push_back({"scene", "Scene", {top}});
    doc.visualScenes.push_back({"empty", "Empty", {}});
    doc.scene.push_back({6, "#scene"});
    doc.images.push_back({"brick", "brick.png", 0, {}, {}});
    // An image made of three pictures. The times and the file names are parallel lists, so they
    // need the same length: f0.png belongs to 0, f1.png to 100 and f2.png to 200.
    doc.images.push_back({"flames", "", 1, {0, 100, 200}, {"f0.png", "f1.png", "f2.png"}});
    doc.cameraIds = {"cam"};
    doc.lightIds = {"lamp"};
    doc.geometryIds = {"box"};
    writeSeed("bcol", "scene_and_images.bcol", BcolBuilder::write(doc).bytes);
    writeSeed("bcol", "empty_document.bcol", BcolBuilder::write(BcolDocument()).bytes);

    // Geometries of both layouts, materials over effects with textures and
    // image lists, lights, and a scene instancing them.
    BcolGeometryDesc separate;
    separate.id = "sep";
    // Nine floats are three points, and the 12 bytes of the next source are four for each of the
    // same three points. The triangle uses the indices 0 to 2, and the largest is stored with it,
    // so the two have to change together.
    separate.sources.push_back({6, 9, bcolFloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0})});
    separate.sources.push_back({1, 12, std::vector<std::uint8_t>(12, 200)});
    BcolMeshBufferDesc tri;
    tri.color = 1;
    tri.indices = {0, 1, 2};
    tri.maxIndex = 2;
    separate.buffers = {tri, tri};
    BcolGeometryDesc packed;
    packed.id = "packed";
    packed.interleaved = true;
    packed.stride = 13;
    packed.vertexCount = 3;
    packed.offsets = {0, 6, 8};
    packed.types = {2, 0, 1};
    packed.quantizations = {{true, {0.5f, 0.5f, 0.5f}, {1, 2, 3}}, {true, {0.25f, 0.25f, 1}, {0, 0, 0}}, {}};
    // Three vertices of 13 bytes make the 39 bytes here. The offsets 0, 6 and 8 lie inside one
    // vertex, and the types and scales are listed in the same order as the offsets. An odd stride
    // means that later vertices are not aligned.
    packed.vertexData = std::vector<std::uint8_t>(39, 3);
    BcolMeshBufferDesc quantised = tri;
    quantised.texCoord0 = 1;
    quantised.color = 2;
    packed.buffers = {quantised};
    BcolEffectDesc textured;
    textured.id = "fx";
    textured.diffuse.kind = 1;
    // The two texture entries start with 0 and 1, and the samplers and surfaces have two entries
    // each, as does the image list that the document takes over from the one above. Each index in
    // the chain therefore has something to point at.
    textured.diffuse.textures = {{0, 0.25f, 0.5f, 0.1f, 2, 2}, {1}};
    textured.ambient.kind = 1;
    textured.ambient.textures = {{0}};
    textured.samplers = {0, 1};
    textured.surfaces = {0, 1};
    textured.transparency = 0.5f;
    textured.emission = 0.25f;
    BcolMaterialDesc material;
    material.id = "m";
    material.image0 = 0;
    material.image1 = 1;
    material.additive = 1;
    BcolNodeDesc meshNode;
    meshNode.id = "meshes";
    // The first geometry has two buffers and is given two material bindings; the second has one of
    // each.
    meshNode.instances = {{3, "#sep", "", {{"", "#m", 0}, {"", "#m", 0}}, 2, {}},
                          {3, "#packed", "", {{"", "#m", 0}}, 0, {}},
                          {4, "#spot", "", {}, 0, {}}};
    BcolDocument built;
    built.images = doc.images;
    built.geometries = {separate, packed};
    built.effects = {textured};
    built.materials = {material};
    built.lights = {{"spot", 2, {255, 200, 100, 255}, 0.5f, {1, 0, 0, 30, 2}}, {"sun", 3, {255, 255, 255, 255}, 1, {}}};
    built.visualScenes.push_back({"vs", "Built", {meshNode}});
    built.scene.push_back({6, "#vs"});
    writeSeed("bcol", "geometry_materials_lights.bcol", BcolBuilder::write(built).bytes);

    // An animated scene: node, light and material channels, an image list,
    // clips and triggered events.
    BcolDocument animated = built;
    // The number of values has to be the number of times multiplied by the size of the channel.
    // With three times, the nine values here are three for each key. The turn below has 12, four
    // for each key, and the last two have one for each. Copies keep the times, so changing those
    // means changing all four value lists.
    BcolAnimationDesc move;
    move.id = "move";
    move.target = "meshes";
    move.type = 1;
    move.times = {0, 500, 1000};
    move.values = {0, 0, 0, 1, 2, 3, 4, 5, 6};
    BcolAnimationDesc turn = move;
    turn.id = "turn";
    turn.type = 5;
    turn.values = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    BcolAnimationDesc glow = move;
    glow.id = "glow";
    glow.target = "spot";
    glow.type = 16;
    glow.values = {0, 0, 0};
    BcolAnimationDesc tint = move;
    tint.id = "tint";
    tint.target = textured.id;
    tint.type = 21;
    tint.values = {0, 0, 0};
    animated.animations = {move, turn, glow, tint};
    // The clips overlap: the first covers 0 to 400 and the second the whole range. The event at
    // 450 lies outside the first clip and inside the second, so playing one clip or the other
    // gives different events.
    animated.clips = {{"first", 0, 400}, {"all", 0, 1000}};
    animated.events = {{0, {"start", "go"}}, {450, {"middle"}}, {1000, {"end"}}};
    writeSeed("bcol", "animated_scene.bcol", BcolBuilder::write(animated).bytes);

    // Particles: emitters of every shape and direction kind, the three
    // forces bound through a force-carrying node, cameras with and
    // without targets, and a billboard node.
    BcolDocument effects;
    effects.effects = {textured};
    BcolMaterialDesc alpha;
    alpha.id = "alpha";
    alpha.effectUrl = "#fx";
    alpha.transparent = 1;
    effects.materials = {alpha};
    BcolEmitterDesc box;
    box.id = "box";
    box.shapeParams = {4, 2, 3};
    box.maxParticles = 8;
    box.birthRate = 50;
    box.speed = 2;
    box.directionType = 1;
    box.directionParams = {0, 1, 0, 0.5f};
    box.animLength = 1;
    // The other two emitters are copies with another shape and another direction kind, so the
    // three together cover three shapes and three directions without writing out each combination.
    // The size, the speed and the rate are shared.
    BcolEmitterDesc sphere = box;
    sphere.id = "sphere";
    sphere.emitterType = 1;
    sphere.directionType = 2;
    BcolEmitterDesc cylinder = box;
    cylinder.id = "cylinder";
    cylinder.emitterType = 2;
    cylinder.directionType = 0;
    effects.emitters = {box, sphere, cylinder};
    effects.forces = {BcolForceDesc::gravity("grav", 10, 0.5f, 0), BcolForceDesc::wind("wind", 2, 0, 1, 1, 2, 1),
                      BcolForceDesc::deflector("defl", 1, 0.5f, 0.25f, 0.5f, 1, 4, 4)};
    effects.cameras = {{"cam", 0, 60, 1.5f, "#forces"}, {"ortho", 1, 10, 2, "#nowhere"}};
    testsupport::BcolAnimationDesc fade;
    fade.id = "fade";
    fade.target = "fx";
    fade.type = 25;
    fade.subIndex = 255;
    // Two keys with one value each, 1 and 0, aimed at the effect fx, which is the one the material
    // above refers to.
    fade.times = {0, 500};
    fade.values = {1, 0};
    effects.animations = {fade};
    BcolNodeDesc emitterNode;
    emitterNode.id = "fxnode";
    // The emitters do not name the forces themselves but the node that carries them. That node
    // comes later in the scene, so the reference points forward and can be resolved only when the
    // nodes are all known. One emitter also names a node that does not exist, and the third has no
    // force.
    emitterNode.instances = {{9, "#box", "", {{"", "#alpha", 0}}, 1, {"#forces"}},
                             {9, "#sphere", "", {{"", "#alpha", 0}}, 0, {"#forces", "#nowhere"}},
                             {9, "#cylinder", "", {}, 0, {}}};
    BcolNodeDesc forceNode;
    forceNode.id = "forces";
    forceNode.billboard = true;
    forceNode.billboardRecord.constraint = 2;
    forceNode.instances = {{10, "#grav", "", {}, 0, {}}, {10, "#wind", "", {}, 0, {}}, {10, "#defl", "", {}, 0, {}},
                           {1, "#cam", "", {}, 0, {}}, {1, "#ortho", "", {}, 0, {}}};
    effects.visualScenes.push_back({"fxs", "Effects", {emitterNode, forceNode}});
    effects.scene.push_back({6, "#fxs"});
    writeSeed("bcol", "particles_forces_cameras.bcol", BcolBuilder::write(effects).bytes);

    // Controllers: a skin over a morph of the separate geometry, and a
    // modular skin of two categories.
    testsupport::BcolControllerDesc morph;
    morph.id = "morph";
    morph.type = 1;
    // The skin below takes the morph as its source and the morph takes the geometry, so a reader
    // has to build them from the inside out. Targets and weights are parallel lists.
    morph.morph.source = "#sep";
    morph.morph.method = 0;
    morph.morph.targets = {0, 1};
    morph.morph.weights = {0.25f, 0.5f};
    testsupport::BcolControllerDesc skin;
    skin.id = "skin";
    skin.skin.source = "#morph";
    skin.skin.bindShape[12] = 1;
    // One joint has a node, the bone built further down, and the other has none. There are 32
    // matrix numbers, 16 for each joint, and the second matrix is different from the first so that
    // mixing them up shows.
    skin.skin.joints = {"bone", "missing"};
    skin.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                     2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    skin.skin.weights = {0.5f, 0.25f, 0, 1};
    skin.skin.influenceCounts = {2, 1, 2};
    // Read as pairs of joint and weight index. The counts 2, 1 and 2 make five pairs: the first
    // point uses joint 0 with 0.5 and joint 1 with 0.25, the second joint 0 with 1, the third
    // joint 0 with 0 and joint 1 with 1. The sum of the counts must be half the length of this
    // list.
    skin.skin.influences = {0, 0, 1, 1, 0, 3, 0, 2, 1, 3};
    skin.skin.jointBoxes = {-1, -1, -1, 1, 1, 1, 0, 0, 0, 2, 2, 2};
    // The same joints and weights directly over the geometry and without joint boxes, so the
    // optional boxes are there in one skin and missing in the other.
    testsupport::BcolControllerDesc plain = skin;
    plain.id = "plain";
    plain.skin.source = "#sep";
    plain.skin.jointBoxes.clear();
    BcolNodeDesc bone;
    bone.id = "bone";
    bone.scopeId = "bone";
    bone.position[1] = 2;
    BcolNodeDesc skinned;
    skinned.id = "skinned";
    skinned.instances = {{2, "#skin", "", {{"", "#m", 0}}, 1, {}}, {2, "#morph", "", {}, 0, {}}};
    testsupport::BcolInstanceDesc modular;
    modular.type = 11;
    // The first category offers two skins to choose from and the second one. They are named by
    // address, so both controllers have to be part of the document that uses this node.
    modular.modularSkin.categories = {{"upper", "#skin", {{"#skin", {}}, {"#plain", {{"", "#m", 0}}}}},
                                      {"lower", "#plain", {{"#plain", {}}}}};
    modular.modularSkin.extraSlots = 1;
    skinned.instances.push_back(modular);
    BcolDocument controllers = built;
    controllers.controllers = {morph, skin, plain};
    controllers.visualScenes.push_back({"vs2", "Skinned", {bone, skinned}});
    // Assigning instead of appending makes the new visual scene the only one shown. The one taken
    // over from the earlier document remains in the file but is not instanced.
    controllers.scene = {{6, "#vs2"}};
    writeSeed("bcol", "skin_morph_modular.bcol", BcolBuilder::write(controllers).bytes);
}

// ---- sprite banks ----

void makeSpriteBankSeeds()
{
    using testsupport::SpriteBankWriter;
    SpriteBankWriter b;
    // Eight pixel values for 4 by 2, all between 0 and 2, and two palettes of three colours each,
    // so each pixel has a colour in both.
    const int img = b.addImage(4, 2, {0, 1, 1, 0, 2, 1, 1, 0}, {{0xFF0000, 0x00FF00, 0x0000FF}, {0x101010, 0x202020, 0x303030}});
    const int body = b.addModule(0, img, 0, 0, 4, 2);
    const int marker = b.addModule(5, img, 1, 1, 1, 1);
    // Built from the bottom up, because each add returns the index that the next level needs:
    // image, module, frame, animation. The frame called nested holds the first frame instead of
    // modules, and the last animation has no steps.
    const int idle = b.addFrame("idle", {{body, 10, 0}, {marker, 0, 0, 1, 1}}, {0, 4, 0, 2});
    const int nested = b.addFrame("nested", {{idle, 2, 3, 8}});
    b.addAnim("walk", {{idle, 3}, {nested, 4, 1, -1, 2}}, 7);
    b.addAnim("", {});
    writeSeed("sprite_bank", "little_endian.bsprite", b.build());
    // The same bank in the other byte order. Building does not use up the builder, so the two
    // files describe the same content and differ only in the order of bytes.
    writeSeed("sprite_bank", "big_endian.bsprite", b.build(testsupport::ByteWriter::BigEndian));
}

// ---- meshes ----

void makeMeshSeeds()
{
    // The facets go into both forms, binary and text. The last argument of facet is different for
    // the two, so the binary file has one facet with that field set and one where it is zero.
    testsupport::StlBuilder stl;
    stl.facet({0, 0, 1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 0x7C00);
    stl.facet({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}}, 0);
    writeSeed("mesh_stl", "two_facets_binary.stl", Bytes(stl.binary("made by a seed")));
    writeSeed("mesh_stl", "two_facets_text.stl", stl.text("two"));

    // Material lines stand in the same file as the geometry, so one input reaches both parsers.
    // The faces use the three index forms: all three numbers, the position alone, and no texture
    // coordinate. Negative indices count back from the latest vertex, so with four vertices -1 -2
    // -3 means 4, 3 and 2.
    writeSeed("mesh_obj", "quad_with_library.obj",
              "mtllib lib.mtl\nnewmtl red\nKd 1 0 0\nKa 0.2 0.2 0.2\nmap_Kd -clamp on -s 2 2 1 brick.png\n"
              "bump -bm 2 bump.png\nd 0.5\nNs 100\nillum 2\n"
              "v 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.25 0.75\nvn 1 0 0\n"
              "g front\nusemtl red\ns 1\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf -1 -2 -3\nf 1//1 2//1 3//1\n");
    // The material one is used before it is defined, so a reader has to keep the name until the
    // definition comes. A group with two names, an object line and a second group follow.
    writeSeed("mesh_obj", "groups_and_materials.obj",
              "# two groups\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\ng a b\nusemtl one\nf 1 2 3\n"
              "o thing\ng c\nusemtl two\nf 2 3 4 1\nnewmtl one\nTf 0.5 0.5 0.5\nnewmtl two\nKs 0 0 1\n");

    {
        // A shared triangle with its material script after the marker.
        const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        for (bool big : {false, true})
        {
            testsupport::OgreMeshBuilder b(big);
            b.begin(0x3000).boolean(false);
            // Three vertices at 12 bytes each, one position of three floats, which are the nine
            // numbers of the triangle. Each begin has to be matched by an end, as the length of a
            // section depends on where it is closed.
            b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, triangle).end();
            b.subMesh("m", true, {0, 1, 2});
            b.end();
            const std::vector<std::uint8_t> mesh = b.bytes();
            const std::string script = "material m\n{\n technique\n {\n  pass\n  {\n   diffuse 1 0.5 0 0.5\n"
                                       "   ambient 0.2 0.2 0.2\n   texture_unit\n   {\n    texture wall.png\n"
                                       "   }\n  }\n }\n}\n";
            // The input has two parts, the mesh and then the material script, divided by the
            // marker line. The material name in the script is the one the sub-mesh asks for.
            writeSeed("mesh_ogre", big ? "shared_triangle_big.mesh" : "shared_triangle.mesh",
                      std::string(mesh.begin(), mesh.end()) + "\n--material--\n" + script);
        }
        // Separate geometry for a sub-mesh, 32-bit indices, v1.30.
        testsupport::OgreMeshBuilder b(false, "[MeshSerializer_v1.30]");
        b.begin(0x3000).boolean(false);
        b.subMesh("own", false, {0, 1, 2, 2, 1, 0}, true);
        b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}, {0, 2, 4, 12, 0}, {0, 1, 7, 24, 0}});
        // A vertex has eight floats, 32 bytes: the position at 0, three more floats at 12 and two
        // at 24, the offsets declared in the line above. Three vertices make the 24 numbers here.
        b.vertexBuffer(0, 32, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1});
        b.end();
        // This sub-mesh has its own geometry, which lies inside its section, so the section stays
        // open until here. In the shared case above the geometry is outside and nothing needs
        // closing by hand.
        b.endSubMesh();
        b.end();
        const std::vector<std::uint8_t> mesh = b.bytes();
        writeSeed("mesh_ogre", "own_geometry.mesh", std::string(mesh.begin(), mesh.end()));
    }

    {
        // The engine's own XML mesh, as its writer makes it.
        using namespace duz;
        io::IFileSystem* files = io::createFileSystem();
        testsupport::FakeVideoDriver* driver = new testsupport::FakeVideoDriver();
        auto* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex>();
        const video::SColor white(255, 255, 255, 255);
        buffer->Vertices.push_back(video::S3DVertex(0, 0, 0, 0, 0, 1, white, 0, 0));
        buffer->Vertices.push_back(video::S3DVertex(1, 0, 0, 0, 0, 1, white, 1, 0));
        buffer->Vertices.push_back(video::S3DVertex(0, 1, 0, 0, 0, 1, white, 0, 1));
        for (u16 i : {0, 1, 2})
            buffer->Indices.push_back(i);
        buffer->recalculateBoundingBox();
        scene::SMesh* mesh = DUZ_NEW scene::SMesh();
        mesh->addMeshBuffer(buffer);
        // The mesh holds the buffer from the line before on, so the reference from creation is
        // given up here. The box of the buffer is calculated before that of the mesh, which is
        // made from the boxes of its buffers.
        buffer->drop();
        mesh->recalculateBoundingBox();
        scene::CDuzMeshWriter writer(driver, files);
        testsupport::MemoryWriteFile out("triangle.redazud");
        if (writer.writeMesh(&out, mesh))
            writeSeed("mesh_xml", "triangle.redazud", out.text());
        mesh->drop();
        driver->drop();
        files->drop();
        // Values that the writer would not produce: a box for the mesh much larger than its
        // content, and a material with only two attributes. A vertex of this type has 11 entries:
        // position, normal, colour and two pairs of texture coordinates.
        writeSeed("mesh_xml", "hand_made.xml",
                  "<?xml version=\"1.0\"?>\n<mesh xmlns=\"x\" version=\"1.0\">\n"
                  "<boundingBox minEdge=\"-9 -9 -9\" maxEdge=\"9 9 9\" />\n"
                  "<buffer><boundingBox minEdge=\"0 0 0\" maxEdge=\"1 1 0\" />\n"
                  "<material><enum name=\"Type\" value=\"solid\" /><color name=\"Diffuse\" value=\"ffffffff\" />"
                  "</material>\n<vertices type=\"2tcoords\" vertexCount=\"3\">0 0 0 0 0 1 ffffffff 0 0 0 0 "
                  "1 0 0 0 0 1 ffffffff 1 0 1 0 0 1 0 0 0 1 ffffffff 0 1 0 1</vertices>\n"
                  "<indices indexCount=\"3\">0 1 2</indices>\n</buffer>\n</mesh>\n");
    }
}

// ---- Blitz3D models ----

void makeB3dSeeds()
{
    using testsupport::B3dBuilder;
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("TEXS").texture("a.png", 2).texture("b.png", 65536 | 16).end();
    b.begin("BRUS").s32(2).brush("b", {1, 0.5f, 0.25f, 0.5f, 2}, 1, 17, {0, 1}).end();
    b.begin("NODE").node("root", {1, 2, 3}, {1, 1, 1}, {0.8f, 0, 0.6f, 0});
    // A vertex here has 14 numbers: three for the position, three for the normal, four for the
    // colour and two sets of two coordinates. The arguments in front announce this, so the list
    // must have 14 times three entries.
    b.begin("MESH").s32(0).vertices(3, 2, 2, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0.5f, 0.5f,
                                               1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0.5f, 0.5f,
                                               0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0.5f, 0.5f});
    b.triangles(0, {0, 1, 2}).triangles(-1, {2, 1, 0}).end();
    b.begin("BONE").s32(0).f32(0.5f).s32(1).f32(1).end();
    // The flags of 7 ask for position, scale and rotation in each key, which is 10 floats after
    // the frame number: three, three and four. The keys of the child below have the flag 1 and so
    // only three floats, the position.
    b.begin("KEYS").s32(7).s32(0).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1).f32(0).f32(0).f32(0);
    b.s32(5).f32(1).f32(0).f32(0).f32(2).f32(2).f32(2).f32(0.8f).f32(0.6f).f32(0).f32(0).end();
    b.begin("NODE").node("child", {0, 1, 0});
    b.begin("KEYS").s32(1).s32(2).f32(0).f32(3).f32(0).end();
    // The child holds vertex 2, while the bone above holds the vertices 0 and 1 of the same mesh,
    // so the skin is shared by two nodes. The ends below close the child, then the root, then the
    // file.
    b.begin("BONE").s32(2).f32(1).end();
    b.begin("ANIM").s32(0).s32(5).f32(30).end();
    b.end();
    b.end().end();
    const std::vector<std::uint8_t> whole = b.bytes();
    writeSeed("mesh_b3d", "textured_skinned.b3d", std::string(whole.begin(), whole.end()));

    B3dBuilder plain;
    plain.begin("BB3D").s32(1).begin("NODE").node("n", {0, 0, 0});
    // Without normals, colours and coordinate sets a vertex is three floats, so the 12 numbers are
    // four corners. The two triangles share the edge between 1 and 2.
    plain.begin("MESH").s32(-1).vertices(0, 0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    plain.triangles(-1, {0, 1, 2, 2, 1, 3}).end();
    plain.end().end();
    const std::vector<std::uint8_t> quad = plain.bytes();
    writeSeed("mesh_b3d", "plain_quad.b3d", std::string(quad.begin(), quad.end()));
}

// ---- DirectX models ----

void makeXSeeds()
{
    using testsupport::XFileBuilder;
    // The names and the encodings are parallel lists. The same calls are made for all three, so
    // the files hold the same model, and a difference in what the reader makes of them comes from
    // the encoding alone.
    const char* const names[3] = {"skinned_text.x", "skinned_bin32.x", "skinned_bin64.x"};
    const XFileBuilder::Encoding encodings[3] = {XFileBuilder::Text, XFileBuilder::Binary32, XFileBuilder::Binary64};
    for (int e = 0; e < 3; ++e)
    {
        XFileBuilder x(encodings[e]);
        x.templateDecl("Header", {"major", "minor", "flags"});
        x.material({0.5f, 0.25f, 1, 1}, 8, {1, 1, 1}, {0, 0, 0}, {"crate.png"}, "Crate");
        std::array<float, 16> moved = XFileBuilder::kIdentity;
        moved[12] = 2;
        x.begin("Frame", "Root").frameMatrix(moved);
        x.begin("Frame", "Bone").frameMatrix(XFileBuilder::kIdentity).end();
        x.begin("Mesh", "box");
        // Five points and three faces, one of them with four corners. The face lists of the
        // normals below must have the same shape, 4, 3 and 3, since each corner there picks a
        // normal for the same corner here.
        x.meshData({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}});
        x.meshNormals({{0, 0, -1}, {0, 1, 0}}, {{0, 0, 0, 0}, {1, 1, 1}, {1, 0, 1}});
        x.textureCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}});
        x.vertexColors({{4, 1, 0, 0, 1}});
        // The list stays open until the end call below, so that both materials become its
        // children: one by its name, which refers to the material written at the top, and one in
        // place.
        x.materialList(2, {0, 1});
        x.reference("Crate");
        x.material({1, 1, 1, 0.5f}, 0, {0, 0, 0}, {0.25f, 0.25f, 0.25f}, {"sub/wall.png"});
        x.end();
        x.skinMeshHeader(1, 3, 1);
        // The bone moves the points 0, 1 and 4 with weights in the same order, so the two lists
        // have equal length. Points 2 and 3 have no bone at all.
        x.skinWeights("Bone", {0, 1, 4}, {1, 0.5f, 1}, XFileBuilder::kIdentity);
        x.begin("VertexDuplicationIndices").ints({0}).end();
        x.end().end();
        x.begin("AnimationSet", "walk");
        x.begin("Animation").reference("Bone");
        // The kind of key decides how many numbers a key has: four here, three in each of the two
        // after it, and 16 for the whole matrix used on the root below. Times run from 0 to 10.
        x.animationKey(0, {{0, {1, 0, 0, 0}}, {10, {0, 0, 1, 0}}});
        x.animationKey(1, {{0, {1, 1, 1}}, {10, {2, 2, 2}}});
        x.animationKey(2, {{0, {0, 0, 0}}, {10, {0, 4, 0}}});
        x.begin("AnimationOptions").ints({1}).end();
        x.end();
        x.begin("Animation").reference("Root");
        x.animationKey(4, {{5, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}}});
        x.end().end();
        const std::vector<std::uint8_t> bytes = x.bytes();
        writeSeed("mesh_x", names[e], std::string(bytes.begin(), bytes.end()));
    }
}

// ---- Quake 2, Quake 3 and Milkshape models ----

void makeKeyFrameMeshSeeds()
{
    testsupport::Md2Builder md2;
    md2.texcoords = {{{0, 0}}, {{255, 0}}, {{0, 255}}};
    md2.triangles = {{{0, 1, 2, 0, 1, 2}}, {{2, 1, 0, 2, 1, 0}}};
    // A point is stored in bytes and scaled and shifted for each frame, and its fourth number
    // picks a normal. In the last frame the third point is 0, 9, 9 with a scale of 2 and a shift
    // of 1 in y, so it lands at 0, 19, 18. The index 161 is the last of the 162 normals of the
    // format.
    md2.frame("stand01", {{1, 1, 1}}, {{0, 0, 0}}, {{{0, 0, 0, 5}}, {{9, 0, 0, 32}}, {{0, 9, 0, 161}}});
    md2.frame("stand02", {{1, 1, 1}}, {{1, 0, 0}}, {{{0, 0, 0, 5}}, {{9, 0, 0, 32}}, {{0, 9, 0, 0}}});
    md2.frame("run1", {{2, 2, 2}}, {{0, 1, 0}}, {{{0, 0, 0, 5}}, {{9, 0, 0, 32}}, {{0, 9, 9, 52}}});
    writeSeed("mesh_md2", "three_frames.md2", Bytes(md2.bytes()));
    // The same model again, with each frame larger than its points need. A reader has to step by
    // the stated frame size and not by the one it works out.
    md2.framePadding = 64;
    writeSeed("mesh_md2", "padded_frames.md2", Bytes(md2.bytes()));

    testsupport::Md3Builder md3;
    md3.frameCount = 2;
    md3.tags = {{{"tag_head", {{0, 0, 1}}, {{0, 1, 0, -1, 0, 0, 0, 0, 1}}}, {"tag_weapon", {{1, 0, 0}}, {{1, 0, 0, 0, -1, 0, 0, 0, -1}}}},
                {{"tag_head", {{0, 0, 2}}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}}, {"tag_weapon", {{2, 0, 0}}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}}}};
    testsupport::Md3Builder::Surface& body = md3.surface("body");
    body.skins = {"models/body.tga"};
    body.texcoords = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    body.triangles = {{{0, 1, 2}}};
    // Coordinates are in 64ths, so 64 is one unit, and the second frame is the first one lifted by
    // one unit. The lists of frames and tags must both have the two entries announced by the frame
    // count.
    body.frames = {{{0, 0, 0, 0, 0}, {64, 0, 0, 32, 9}, {0, 64, 0, 200, 3}},
                   {{0, 0, 64, 0, 0}, {64, 0, 64, 32, 9}, {0, 64, 64, 200, 3}}};
    testsupport::Md3Builder::Surface& head = md3.surface("head");
    head.texcoords = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    head.triangles = {{{2, 1, 0}}};
    head.frames = md3.surfaces[0].frames; // body's reference went with the vector's growth
    writeSeed("mesh_md3", "two_surfaces_tags.md3", Bytes(md3.bytes()));

    testsupport::Ms3dBuilder ms3d;
    // The fourth number is the joint of the point: two use 0 and 1, one has -1 for none and one
    // uses 2. The three joints below have to exist for these to be valid.
    ms3d.vertices = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, -1}, {0, 1, 0, 2}};
    ms3d.triangles = {testsupport::Ms3dBuilder::triangle({{0, 1, 2}}, 1),
                      testsupport::Ms3dBuilder::triangle({{0, 2, 3}}, 0)};
    // Group a takes triangle 1 and group b triangle 0, and the triangles name their group in the
    // same crossed way. The order of groups is thus not the order of triangles, which catches code
    // that assumes so.
    ms3d.groups = {{"a", {1}, 0}, {"b", {0}, 1}};
    ms3d.materials.resize(2);
    ms3d.materials[0].texture = "dir\\skin.png";
    using Ms3dKey = testsupport::Ms3dBuilder::Key;
    ms3d.joints.resize(3);
    ms3d.joints[0].name = "root";
    ms3d.joints[0].rotation = {{0.5f, 0, 0}};
    ms3d.joints[0].translation = {{0, 1, 0}};
    ms3d.joints[0].rotationKeys = {Ms3dKey{0, {{0, 0, 0}}}, Ms3dKey{1, {{0, 1, 0}}}};
    ms3d.joints[0].translationKeys = {Ms3dKey{0, {{0, 0, 0}}}};
    ms3d.joints[1].name = "arm";
    ms3d.joints[1].parent = "root";
    ms3d.joints[1].translationKeys = {Ms3dKey{1, {{0, 0, 1}}}};
    ms3d.joints[2].name = "hand";
    // Joints name their parent instead of numbering it, so root, arm and hand form a chain through
    // these texts.
    ms3d.joints[2].parent = "arm";
    ms3d.extension = true;
    ms3d.comments = {{{"g"}, {}, {"j"}, {"model"}}};
    // There must be one entry for each of the four points; two of them are then filled in. The
    // second file drops this part together with the comments and states the older version.
    ms3d.weights.assign(4, testsupport::Ms3dBuilder::Weights());
    ms3d.weights[0] = {{{1, 2, -1}}, {{50, 30, 0}}};
    ms3d.weights[3] = {{{-1, -1, 2}}, {{0, 0, 0}}};
    writeSeed("mesh_ms3d", "skinned_v4.ms3d", Bytes(ms3d.bytes()));
    ms3d.version = 3;
    ms3d.extension = false;
    writeSeed("mesh_ms3d", "skinned_v3.ms3d", Bytes(ms3d.bytes()));
}

// ---- sounds ----

void makeSoundSeeds()
{
    using testsupport::WavWriter;
    // A few hundred samples are enough to fill more than one block in the compressed forms and
    // still leave short inputs. Mono and stereo differ in how samples are interleaved, so both
    // forms appear with both.
    writeSeed("sound_wav", "pcm_mono.wav", WavWriter::pcm16(1, 11025, WavWriter::testSignal(300, 1, 1)));
    writeSeed("sound_wav", "pcm_stereo.wav", WavWriter::pcm16(2, 22050, WavWriter::testSignal(200, 2, 2)));
    writeSeed("sound_wav", "ima_mono.wav", WavWriter::imaAdpcm(1, 22050, 64, WavWriter::testSignal(300, 1, 3)));
    writeSeed("sound_wav", "ima_stereo.wav", WavWriter::imaAdpcm(2, 22050, 64, WavWriter::testSignal(300, 2, 4)));
    // A file without a header, given by its starting value, its step index and the packed data.
    // The next seed starts at 88, the last index of the 89 steps of the IMA table, so any further
    // step up has to be held there.
    writeSeed("sound_adpcm", "voice.raw", WavWriter::headerlessAdpcm(100, 0, {0x07, 0x80, 0x00, 0x3B, 0xF1}));
    writeSeed("sound_adpcm", "high_index.raw",
              WavWriter::headerlessAdpcm(-2000, 88, std::vector<std::uint8_t>(300, 0x9C)));
}

// ---- the game's data files ----

void makeGameDataSeeds()
{
    using testsupport::DataTableWriter;
    using testsupport::TaggedBlockWriter;
    writeSeed("text_pack", "markup.english",
              testsupport::buildTextPack({"Plain", "\\0Yellow\\1 and \\\\ back", "Line|break ; ok ?", ""}));
    // Announces five texts and holds two, so a reader that trusts the count runs out of data at
    // the third.
    writeSeed("text_pack", "lying_count.english", testsupport::buildTextPack({"one", "two"}, 5));

    {
        DataTableWriter t;
        t.count(2);
        t.beginRecord().i32(1).str("title").i32(24).boolean(true).i32(1).i32(2).i32(3).i32(4).i32(5)
            .boolean(false).boolean(true).endRecord();
        // The second record ends after its first number. The fields of the first are missing, and
        // the record length says so correctly, so the reader has to stop at the end of the record.
        t.beginRecord().i32(2).endRecord();
        writeSeed("text_styles", "two_styles.gmap", t.str());
    }
    writeSeed("menu_car_rentals", "CarRentals.gmap", menumovie::carRentalsTable());
    {
        DataTableWriter t;
        t.count(2);
        t.beginRecord().str("car1").i32(4400).i32(100).i32(3).endRecord();
        // Two false lengths in one record: the name claims 40 characters and has four, and the
        // record itself claims 12 bytes. The first record is sound, so parsing gets past it before
        // it meets the bad one.
        t.beginRecord().str(40, "car2").i32(4401).endRecord(12);
        writeSeed("menu_car_rentals", "lying_record.gmap", t.str());
    }
    writeSeed("menu_chapters", "ScriptChapterStartup.array", DataTableWriter::intArray({0, 1, 2, 3, 4, 5, 6}));
    // A negative value and the largest signed 32-bit one, which overflows as soon as code adds to
    // it or uses it as an index.
    writeSeed("menu_chapters", "three.array", DataTableWriter::intArray({12, -1, 0x7FFFFFFF}));
    // A count of two over one value.
    writeSeed("menu_chapters", "lying_count.array",
              DataTableWriter::intArray({1, 2}).substr(0, 4) + std::string(4, '\0'));
    writeSeed("res_index", "Res.array",
              DataTableWriter::resourceIndex({{"Data/Cars/Car1.bcol", "car1_bcol"}, {"Sound/Horn.wav", "horn_wav"},
                                              {"Menu.swf", "menu_swf"}}));
    {
        DataTableWriter t;
        t.i32(5).str("objects.gmap").str("scene.bcol").str("scene_low.bcol").i32(9).str("extra.array");
        writeSeed("world_descriptor", "city.world", t.str());
    }
    {
        DataTableWriter t;
        t.count(2);
        // Each record has two lists that carry their own counts, 2 and 3 in this one, followed by
        // a single number. The second record starts with an empty list, so the next count follows
        // directly.
        t.beginRecord().count(2).i32(40).i32(41).count(3).i32(5).i32(6).i32(7).i32(0).endRecord();
        t.beginRecord().count(0).count(1).i32(9).i32(1).endRecord();
        writeSeed("radio_stations", "RadioStation.gmap", t.str());
        writeSeed("radio_stations", "RadioAds.array", DataTableWriter::intArray({70, 71, 72}));
    }
    {
        TaggedBlockWriter w;
        w.version().blockInt(0, 7).blockIntPair(1, 3, 4).blockString(2, "player one").block(3, "opaque");
        writeSeed("tagged_blocks", "save.sav", w.str());
        TaggedBlockWriter lying;
        // The block claims 400 bytes and has 7, so its stated end lies beyond the file and the
        // block after it is swallowed if the length is believed.
        lying.version().block(3, "payload", 400).blockString(6, "after");
        writeSeed("tagged_blocks", "lying_length.sav", lying.str());

        // Every block type of the saved game, and the preferences.
        const std::string weapon = TaggedBlockWriter::ints({3, 12, 5, 1}) + std::string(1, '\0');
        TaggedBlockWriter save;
        save.version().blockInt(0, 2).blockIntPair(17, 4, 1).blockInt(1, 1500).block(2, weapon);
        save.block(3, TaggedBlockWriter::ints({2, 0, 40})).blockIntPair(19, 1, 250);
        save.block(4, TaggedBlockWriter::ints({0x43960000, 0x43C80000, 0})).blockString(5, "note");
        for (int type : {6, 7, 9, 10, 13, 16, 20, 21})
            save.blockInt(type, 1);
        // Takes every sixth statistic, 0 to 48, which is nine blocks, the last one being the
        // highest valid number. Each value is three times its number, so a value stored in the
        // wrong place can be recognised.
        for (int stat = 0; stat < 49; stat += 6)
            save.blockIntPair(8, stat, stat * 3);
        // Type 18 appears twice with different values, and 40 is a type that the reader does not
        // know and has to pass over by its length.
        save.blockInt(14, 1).blockInt(15, 3).blockInt(18, 2).blockInt(18, 7).block(40, "unknown");
        writeSeed("saved_game", "RookmereDEMO.sav", save.str());
        // Three bytes short, so the file ends inside the last block.
        writeSeed("saved_game", "cut.sav", save.cut(save.size() - 3));
        TaggedBlockWriter prefs;
        prefs.version().blockInt(0, 0x800000).blockInt(1, 0x30004).blockInt(2, 5).blockInt(3, 0);
        prefs.blockInt(4, 55).blockInt(5, 80).blockInt(6, 2);
        writeSeed("saved_game", "RookmereDEMO.preferences", prefs.str());
    }
    {
        using testsupport::ObjectRecordWriter;
        std::vector<ObjectRecordWriter::Sized> records;
        for (const std::string& r : ObjectRecordWriter::everyKind())
            records.push_back({r});
        // One set of records is used for several files and targets below. The intact table is
        // written first; the other files each change one thing about it.
        const std::string objects = ObjectRecordWriter::table(records);
        writeSeed("object_records", "every_kind.gmap", objects);
        writeSeed("object_records", "cut.gmap", objects.substr(0, objects.size() / 2));
        std::vector<ObjectRecordWriter::Sized> lying = records;
        // Single records get a false size, one too small and one far beyond the file. This relies
        // on there being at least six kinds of record, as entries are addressed by position.
        lying[2].storedSize = 12;
        lying[5].storedSize = 100000;
        writeSeed("object_records", "lying_sizes.gmap", ObjectRecordWriter::table(lying));
        testsupport::PathDesc path;
        path.head.type = 14;
        path.head.name = "path_lying";
        path.values = {1, 2, 3};
        // The path claims 4000 values and has three.
        path.count = 4000;
        writeSeed("object_records", "lying_path.gmap", ObjectRecordWriter::table({{ObjectRecordWriter::path(path)}}));
        writeSeed("objects_file", "every_kind.gmap", objects);
        writeSeed("objects_file", "lying_sizes.gmap", ObjectRecordWriter::table(lying));
        writeSeed("objects_file", "lying_count.gmap", ObjectRecordWriter::table(records, 9000));
        writeSeed("city_list", "cityparts.array",
                  DataTableWriter::stringArray({"./part_0_0.world", "./part_1_0.world"}));
        {
            DataTableWriter t;
            // The count announces three names and two follow, and the second of them claims 70
            // characters. The first one is correct.
            t.count(3).str("./a.world").str(70, "./b.world");
            writeSeed("city_list", "lying_name.array", t.str());
        }
        {
            DataTableWriter selector;
            selector.count(2).i32(1).str("phone").i32(2).str("Pre").str("phone");
            writeSeed("perf_profiles", "selector.array", selector.str());
            DataTableWriter profiles;
            profiles.count(3);
            profiles.beginRecord().i32(1).i32(15000).str("").endRecord();
            profiles.beginRecord().i32(2).i32(20000).str("_lo").endRecord();
            profiles.beginRecord().i32(3).i32(25000).str("_hi").endRecord(300);
            writeSeed("perf_profiles", "profiles.gmap", profiles.str());
        }

        // Achievements: 49 statistics of every display type, rules of every
        // comparison, an achievement listing a rule twice; then a lying
        // count, a lying length, a rule outside the table and 48 statistics.
        {
            testsupport::MissionTableBuilder b;
            b.standardStats();
            // The first four statistics get the display types 0 to 3, one each; the others keep
            // what the standard table gives them.
            for (int t = 0; t < 4; ++t)
                b.stats[static_cast<std::size_t>(t)].displayType = t;
            const int stolen = b.rule(3, 20, 2);
            const int weapon = b.rule(8, 27, 8);
            const int speed = b.rule(2, 13, 500);
            const int calm = b.rule(4, 25, 2);
            const int jumps = b.rule(1, 40, 0);
            const int cash = b.rule(5, 10, 5000);
            b.achievement(0, {stolen, weapon}, 12500, 12501);
            // The speed rule is listed twice, with another between, so code that counts fulfilled
            // rules must cope with the repetition.
            b.achievement(0, {speed, calm, speed}, 12502, 12503);
            b.achievement(0, {jumps}, 12504, 12505);
            b.achievement(0, {cash}, 12506, 12507);
            b.achievement(0, {}, 12508, 12509);
            writeSeed("achievements", "Achievements.gmap", b.achievements());
            testsupport::MissionTableBuilder lie = b;
            lie.achievementCountLie = 9000;
            writeSeed("achievements", "lying_count.gmap", lie.achievements());
            // Each false file starts again from the intact table, so it has a single fault.
            // Without this line the false count of the file before would be carried along.
            lie = b;
            lie.achievementLengthLie = 4;
            writeSeed("achievements", "lying_length.gmap", lie.achievements());
            lie = b;
            // Six rules were added, with the numbers 0 to 5, so 6 is the first one outside the
            // table.
            lie.achievementList[1].rules.push_back(6);
            writeSeed("achievements", "rule_outside.gmap", lie.achievements());
            lie = b;
            lie.stats.pop_back();
            writeSeed("achievements", "48_stats.gmap", lie.achievements());
        }

        // Missions: the bank shared by two, a record with trailing bytes,
        // bytes after the table; then a lying count, a lying record length,
        // a bank name longer than its record and a negative count.
        {
            // One record is filled in and then added three times with changes between, so the
            // second keeps all the fields of the first and has five more bytes. Those bytes are
            // cleared again before the third, which gets another bank and icon.
            testsupport::MissionTableBuilder b;
            testsupport::MissionTableBuilder::MissionRecord r;
            r.titleAnimation = 0;
            r.cashReward = 500;
            r.endMessageTextId = 12360;
            r.giverIconLabel = "iconNPC";
            r.nameTextId = 12362;
            r.locationTextId = 12363;
            r.titleSpriteBank = "./title_01.bsprite";
            r.objectiveTextId = 12364;
            r.typeTextId = 12366;
            b.mission(r);
            r.trailing = std::string("\x01\x02\x03\x04\x05", 5);
            b.mission(r);
            r.trailing.clear();
            r.titleSpriteBank = "./title_02.bsprite";
            r.giverIconLabel = "iconCop";
            b.mission(r);
            b.missionTrailing = "tail";
            writeSeed("missions", "Missions.gmap", b.missions());
            testsupport::MissionTableBuilder lie = b;
            // A flag says whether the false count is used, apart from the count itself, so that
            // any number can be given, also the negative one further down. Setting only one of the
            // two has no effect on its own.
            lie.missionCountLied = true;
            lie.missionCountLie = 9000;
            writeSeed("missions", "lying_count.gmap", lie.missions());
            lie = b;
            lie.missionList[1].lengthLied = true;
            lie.missionList[1].lengthLie = 12;
            writeSeed("missions", "lying_length.gmap", lie.missions());
            lie = b;
            lie.missionList[2].bankNameLengthLied = true;
            lie.missionList[2].bankNameLengthLie = 200;
            writeSeed("missions", "bank_name_beyond.gmap", lie.missions());
            lie = b;
            lie.missionCountLie = -1;
            lie.missionCountLied = true;
            writeSeed("missions", "negative_count.gmap", lie.missions());
        }

        // Scripts: every opcode once (those without layout with a payload),
        // the cut-scene opening, then trailing bytes, lying lengths and
        // counts, a name past its entry and a cut file.
        {
            using testsupport::ScriptBuilder;
            ScriptBuilder all;
            all.script().command("AutoStart");
            for (int op = 0; op < 118; ++op)
            {
                const char* layout = ScriptBuilder::layout(op);
                // An operation without a known layout gets 12 arbitrary bytes, so the file still
                // holds an entry for it and the reader has to step over it by length.
                if (!layout)
                {
                    all.entry(op, std::string(12, '\x01'));
                    continue;
                }
                std::vector<ScriptBuilder::Arg> args;
                // Arguments follow the layout letter by letter: an N gives a name and any other
                // letter a number that starts at 1000 and grows with the position. A layout of N
                // and one other letter would give name and 1001, so an argument read from the
                // wrong place shows in its value.
                for (int k = 0; layout[k]; ++k)
                    args.push_back(layout[k] == 'N' ? ScriptBuilder::Arg("name") : ScriptBuilder::Arg(1000 + k));
                all.command(op, args);
            }
            writeSeed("scripts", "every_opcode.gmap", all.file());
            ScriptBuilder opening;
            // Scripts are numbered in the order in which they are started. The last command here
            // runs number 1, which is the one added just below.
            opening.script()
                .command("AutoStart")
                .command("BeginCinematic")
                .command("StartSceneCamera", {"cam_street", 500})
                .command("SayLine", {0, 1, 12001})
                .command("EndSceneCamera", {500})
                .command("EndCinematic")
                .command("FadeIn", {1000})
                .command("RunSubScript", {1});
            opening.script().command("Wait", {2000}).command("PlaySound", {74}).trailing("tail");
            writeSeed("scripts", "allscripts.gmap", opening.file());
            ScriptBuilder lie = opening;
            // Setting a false length changes the builder itself, so the copy is renewed from the
            // opening before each of these files. Otherwise the faults would add up.
            writeSeed("scripts", "lying_length.gmap", lie.lengthLie(3).file());
            lie = opening;
            writeSeed("scripts", "lying_script_count.gmap", lie.scriptCountLie(9000).file());
            lie = opening;
            writeSeed("scripts", "lying_command_count.gmap", lie.commandCountLie(70000).file());
            lie = opening;
            // Added to the end of the second script: a name that claims 400 characters inside an
            // entry with room for three.
            lie.command(0, {ScriptBuilder::lyingName(400, "cam")});
            writeSeed("scripts", "name_past_entry.gmap", lie.file());
            writeSeed("scripts", "cut.gmap", opening.cut(37));
            // The assembler's text: the test city's scripts, and a line of
            // each table kind with quoted names.
            writeSeed("scriptasm_text", "opening.txt",
                      "# the opening\nscript 0\n    AutoStart\n    BeginCinematic\n"
                      "    StartSceneCamera camera_scene_01 0\n    SayLine 0 0 16432\n    EndSceneCamera 0\n"
                      "    EndCinematic\n    FadeIn 1000\nscript\nscript 2\n    RunSubScript 1\n");
            // The first name has escaped quotes and a number sign inside its quotes, while a
            // second one after the quotes starts a comment, so the two uses stand side by side.
            // Numbers appear as decimal, negative and hexadecimal.
            writeSeed("scriptasm_text", "tables.txt",
                      "script 0\n  SetMe \"a \\\"b\\\" # c\"  # note\n  SayLine 0 -1 0x10\n"
                      "mission title=1 cash=2 giver=\"x y\" bank=./b.bsprite\n"
                      "rule type=3 stat=20 value=10\nachievement category=0 rules=0,0 title=7\n"
                      "stat flags=1 display=0 label=5\n");
            // The table of texts: every kind of row, a comment, a CRLF
            // line, Japanese, and a refused row.
            const std::string header = "id\tkind\tenglish\tfrench\tgerman\tspanish\titalian\tjapanese\n";
            writeSeed("text_table", "rows.tsv",
                      "# texts\n" + header + "4130\ttext\tContinue\tContinuer\tWeiter\tContinuar\tContinua\t"
                      "\xe7\xb6\x9a\xe3\x81\x91\xe3\x82\x8b\r\n0xB000\tname\tRookmere %v\n0xB001\tname\t\n"
                      "4177\talike\tMission\tMission\tMission\tMisi\xc3\xb3n\tMissione\tM\n");
            // The German cell is empty in a row that has all its columns.
            writeSeed("text_table", "refused.tsv", header + "7\ttext\tA\tB\t\tD\tE\tF\n");
            // The play-through's script: every line kind and condition,
            // comments, a CRLF line, and lines that are refused.
            writeSeed("playthrough_script", "every_line.play",
                      "# the splash\nwait 3\nshot splash\ntouch down 0 240 160\nwait 1\ntouch up 0 240 160\n"
                      "until state GSMainMenu 30\r\nexpect not state none\ndrag 1 60 250 60 200 8\n"
                      "tilt 0.3 -0.1 1\nkey down W\nkey up 87\nuntil mission running 300\n"
                      "expect objective 16436\nuntil in_car car_sport_demo_01 200\nuntil in_car 5\n"
                      "expect near checkpoint_goal_demo 400.5\nexpect not cutscene\nexpect cash >= 100\n"
                      "expect stat 48 = 1\nexpect speed >= 12.5\nreport\nexpect mission completed   # the end\n");
            // The lines include a negative wait, an unknown touch action, an unknown comparison, a
            // file name that leads out of its folder and a condition without a time limit.
            writeSeed("playthrough_script", "refused.play",
                      "wait -1\ntouch left 0 1 1\nexpect stat 48 ~ 1\nshot ../up\nuntil cutscene\n"
                      "include steps/new_game.play\n");
            // The generators' tables: comments, quotes, each kind of value,
            // and a row of the wrong count.
            writeSeed("value_table", "rows.txt",
                      "# a table\nname count share open  # columns\n\n\"Old Town\" 3 0.5 yes\nharbour -12 -1e2 no\n"
                      "x 1.5 nan maybe\n");
            // One row has a single value for four columns, and the other opens a quote that does
            // not close before the end of the line.
            writeSeed("value_table", "short_row.txt", "name count share open\na 1\n\"open quote 1 1 yes\n");
        }

        // Metatypes: names that prefix each other, a placeholder, an empty
        // name, a lying name length.
        std::vector<ObjectRecordWriter::Sized> metatypes = records;
        // The placeholder goes in second place and not at the end, so the numbers of all later
        // records move up by one, and code that leaves it out when counting gets the wrong one for
        // them.
        metatypes.insert(metatypes.begin() + 1, {ObjectRecordWriter::placeholder()});
        testsupport::ObjectHeadDesc prefix;
        prefix.name = "car";
        metatypes.push_back({ObjectRecordWriter::head(prefix)});
        testsupport::ObjectHeadDesc liar;
        liar.name = "ped";
        // The name has three letters and claims 300.
        liar.nameLength = 300;
        metatypes.push_back({ObjectRecordWriter::head(liar)});
        writeSeed("metatypes", "metatypes.gmap", ObjectRecordWriter::table(metatypes));
        writeSeed("metatypes", "lying_count.gmap", ObjectRecordWriter::table(metatypes, 9000));

        writeSeed("highlights", "Highlights.array",
                  ObjectRecordWriter::highlights({"./highlight_ring.bcol", "./highlight_arrow.bcol"}, {40, 41, 42}));
        std::string lyingIcons = ObjectRecordWriter::highlights({"./highlight_ring.bcol"}, {40});
        // Counted from the end of the file, this byte lies just in front of the last four. It
        // works because exactly one icon is written last; with more icons, or anything after them,
        // the offset would hit something else.
        lyingIcons[lyingIcons.size() - 5] = 7;
        writeSeed("highlights", "lying_icons.array", lyingIcons);
    }
}

// ---- bitmap fonts ----

void makeFontSeeds()
{
    // The one image is written at three colour depths, so the three files should give the same
    // glyphs.
    const testsupport::FontImage image({3, 4, 2, 5}, 8);
    for (int depth : {16, 24, 32})
        writeSeed("font_image", "four_glyphs_" + std::to_string(depth) + ".tga", image.toTGA(depth));
    // The rectangles are written carelessly on purpose: one has spaces and a doubled comma,
    // another a letter in front of the first number. The first texture and the second have
    // different numbers, 0 and 2, with none in between.
    writeSeed("font_xml", "two_textures.xml",
              testsupport::buildFontXml({{"sheet.png", "0", "false"}, {"other.png", "2", "true"}},
                                        {{"a", "3,4,10,20", 1, 2, 0},
                                         {"b", "1 ,,  2,3,4", 0, 0, 2},
                                         {" ", "0,0,2,2", 0, 0, 0},
                                         {"\xC3\xA9", "x9,8,7,6", 0, 0, 1}}));
}

// ---- light-mapped levels ----

void makeLevelSeeds()
{
    using testsupport::My3dBuilder;
    My3dBuilder my3d;
    My3dBuilder::Material lit;
    lit.name = "wall";
    lit.textures = {My3dBuilder::Texture::named("wall.jpg"), My3dBuilder::Texture::named("wall_lm.jpg")};
    My3dBuilder::Material embedded;
    embedded.name = "AlphaChannel-leaves";
    embedded.index = 1;
    embedded.transparency = 0.5f;
    embedded.textures = {My3dBuilder::Texture::rle24(2, 2, {0x81, 0x01, 0x05, 0x02, 0x03, 0x01, 0x02, 0x03, 0x09, 0x83, 0x09}, 12)};
    My3dBuilder::Material simple;
    simple.name = "simple";
    simple.index = 2;
    simple.textures = {My3dBuilder::Texture::simple24(2, 1, {{1, {{1, 2, 3}}}, {1, {{4, 5, 6}}}}),
                       My3dBuilder::Texture::raw24(1, 1, {7, 8, 9})};
    my3d.materials = {lit, embedded, simple};
    // One triangle mesh for each material index, 0 to 2, so all three materials are really used,
    // and with them each way of storing a texture.
    my3d.meshes = {My3dBuilder::triangleMesh(0, 2), My3dBuilder::triangleMesh(1, 1), My3dBuilder::triangleMesh(2, 3)};
    writeSeed("mesh_my3d", "three_materials.my3d", my3d.build());

    const std::string dmf = "DeleD Map File;\r\nVersion 1.0;\r\nmap;FF808080;50\r\n2\r\n"
                            "mat;1;2;3;4;0,tex\\wall.jpg,4;6;7;0,maps\\lm.png\r\nmat;1;2;3;4;1,80FF0000,0\r\n"
                            "2\r\nbox;0;1;0;0;0;0;0\r\n4\r\n0;0;0\r\n1;0;0\r\n1;1;0\r\n0;1;0\r\n2\r\n"
                            "4;0;0;1;2;3;0;0;1;0;1;1;0;1;0;0;1;0;1;1;0;1\r\n3;1;0;1;2;0;0;1;0;1;1;0;0;1;0;1;1\r\n"
                            "water_a;0;0;0;0;0;0;20,30,1.5\r\n3\r\n0;0;0\r\n1;0;0\r\n0;1;0\r\n1\r\n"
                            "3;1;0;1;2;0;0;0;0;0;0;0;0;0;0;0;0\r\n"
                            "1\r\n1;0;0;0;5;1;2;3;0;0;255;128;0;1;2;3;0;0;dynamic_lamp\r\n";
    // The text has a count in front of each of its lists and lines that end in a carriage return
    // and a line feed. A changed line has to keep the counts right, or all that follows is read as
    // something else.
    writeSeed("mesh_dmf", "box_and_water.dmf", dmf);

    testsupport::CsmBuilder csm;
    csm.version = 5;
    csm.visGroups = {"vis"};
    csm.lightMaps = {{2, 1, {0xFF102030, 0xFF405060}}};
    testsupport::CsmBuilder::Surface surface;
    surface.texture = "wall.jpg";
    surface.lightMapId = 1;
    // Four points and two triangles that share the edge from 1 to 2. The surface is then used
    // twice in the mesh, and the light map has two pixels for its size of 2 by 1.
    surface.vertices = {{{{0, 0, 0}}}, {{{1, 0, 0}}}, {{{0, 1, 0}}}, {{{1, 1, 0}}}};
    surface.triangles = {{{0, 1, 2}}, {{2, 1, 3}}};
    surface.lines = 1;
    csm.meshes = {{0, {surface, surface}}};
    writeSeed("mesh_csm", "two_surfaces.csm", csm.build());

    testsupport::LmtsBuilder lmts;
    lmts.textures = {{"a.jpg", 0}, {"lm.png", 1}};
    lmts.subsets = {{0, 1, 0, 1}, {1, 1, 1, 0}};
    // A corner has seven numbers, the position and two pairs of texture coordinates. The two
    // triangles are the same shape at different heights, one for each subset.
    lmts.triangles = {{{{0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 1, 0, 1}}},
                      {{{0, 0, 1, 0, 0, 0, 0}, {1, 0, 1, 1, 0, 1, 0}, {0, 1, 1, 0, 1, 0, 1}}}};
    writeSeed("mesh_lmts", "two_subsets.lmts", lmts.build());

    // A 3D Studio file: version, a material with colours, transparency and
    // a texture map, an object with a material group, and a keyframer.
    testsupport::ChunkWriter c(testsupport::ByteWriter::LittleEndian);
    // Sections nest: each begin opens one inside the section that is open, and each end closes the
    // innermost, which is when its length is known. The ends below therefore have to match the
    // begins one by one; a missing one would put the next section inside the wrong parent.
    c.begin3ds(0x4D4D);
    c.begin3ds(0x0002).w.u32(3);
    c.end();
    c.begin3ds(0x3D3D);
    c.begin3ds(0xAFFF);
    c.begin3ds(0xA000).w.textz("m");
    c.end();
    c.begin3ds(0xA020).begin3ds(0x0010).w.f32(1).f32(0.5f).f32(0);
    c.end().end();
    c.begin3ds(0xA050).begin3ds(0x0030).w.s16(25);
    c.end().end();
    c.begin3ds(0xA200).begin3ds(0x0030).w.s16(100);
    c.end().end();
    c.begin3ds(0xA300).w.textz("m.tga");
    c.end();
    c.end();
    c.begin3ds(0x4000).w.textz("box");
    c.begin3ds(0x4100);
    c.begin3ds(0x4110).w.u16(3).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(0).f32(1);
    c.end();
    c.begin3ds(0x4140).w.u16(3).f32(0).f32(0).f32(1).f32(0).f32(0).f32(1);
    c.end();
    // One face with its three corners and a flag word. The section stays open, because the
    // material group and the smoothing groups that follow belong inside it; the next end after
    // those two closes the face list.
    c.begin3ds(0x4120).w.u16(1).u16(0).u16(1).u16(2).u16(7);
    c.begin3ds(0x4130).w.textz("m").u16(1).u16(0);
    c.end();
    c.begin3ds(0x4150).w.u32(1);
    c.end();
    c.end();
    c.end();
    c.end();
    c.end();
    c.begin3ds(0xB000);
    c.begin3ds(0xB00A).w.u16(5).textz("key").u32(100);
    c.end();
    c.begin3ds(0xB010).w.textz("box").u16(0).u16(0).u16(65535);
    c.end();
    c.end();
    c.end();
    writeSeed("mesh_3ds", "material_and_box.3ds", c.take());

    // A second-form LightWave object: surface names, a clip, points, a
    // vertex map, a quad with its tag and a surface binding both.
    testsupport::ChunkWriter lwo(testsupport::ByteWriter::BigEndian);
    // A text is followed by its zero and then filled up to an even length, as this format asks.
    // The test looks at the size of the whole output, which is right only while each section
    // starts at an even place. For example, uv and its zero are three bytes, so one more is added.
    auto lwoText = [&lwo](const std::string& s) {
        lwo.w.textz(s);
        if (lwo.w.size() & 1)
            lwo.w.u8(0);
    };
    lwo.beginIff("FORM").w.text("LWO2");
    lwo.beginIff("TAGS");
    lwoText("a");
    lwoText("b");
    lwo.end();
    lwo.beginIff("CLIP").w.u32(1);
    lwo.beginIff16("STIL");
    lwoText("x.png");
    lwo.end();
    lwo.end();
    lwo.beginIff("PNTS").w.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(1).f32(1).f32(0).f32(0).f32(1).f32(0);
    lwo.end();
    lwo.beginIff("VMAP").w.text("TXUV").u16(2);
    lwoText("uv");
    lwo.w.u16(1).f32(0.5f).f32(0.5f);
    lwo.end();
    // The references make a chain that a reader has to follow: this quad is polygon 0, the tag
    // list gives it tag 1, tag 1 is b, and the surface named b uses image 1, which is the clip
    // with x.png. The order of the two names, or either number, cannot be changed alone.
    lwo.beginIff("POLS").w.text("FACE").u16(4).u16(0).u16(1).u16(2).u16(3);
    lwo.end();
    lwo.beginIff("PTAG").w.text("SURF").u16(0).u16(1);
    lwo.end();
    lwo.beginIff("SURF");
    lwoText("b");
    lwoText("");
    lwo.beginIff16("COLR").w.f32(1).f32(0.5f).f32(0).u16(0);
    lwo.end();
    lwo.beginIff16("BLOK").w.text("IMAP").u16(0);
    lwoText("\x80");
    lwo.end();
    lwo.beginIff16("CHAN").w.text("COLR");
    lwo.end();
    lwo.beginIff16("IMAG").w.u16(1);
    lwo.end();
    lwo.beginIff16("VMAP");
    lwoText("uv");
    lwo.end();
    lwo.end();
    lwo.end();
    writeSeed("mesh_lwo", "quad_with_surface.lwo", lwo.take());

    testsupport::BspBuilder bsp = testsupport::sampleBspLevel();
    writeSeed("mesh_bsp", "sample_level.bsp", bsp.build());
    // Both steps are needed for a level without light maps. With only the list cleared, the faces
    // would go on pointing at maps that are no longer there.
    bsp.lightmaps.clear();
    for (testsupport::BspBuilder::Face& f : bsp.faces)
        f.lightmap = -1;
    writeSeed("mesh_bsp", "sample_level_unlit.bsp", bsp.build());
    // Shaped like the public levels: hundreds of texture names, each in a
    // script folder of its own, patches and entities.
    writeSeed("mesh_bsp", "large_level.bsp", testsupport::largeBspLevel(300, 40, 60).build());

    testsupport::OctBuilder oct;
    // Textures are listed with 1 before 0, so the number stored with each one has to be used and
    // not its place in the list.
    oct.textures.push_back({1, "tex\\b.tga"});
    oct.textures.push_back({0, "tex/a.tga"});
    oct.addFace({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}}, 0, 0);
    oct.addFace({{{0, 0, 1}}, {{1, 0, 1}}, {{1, 1, 1}}}, 1, -1);
    oct.lights.push_back({{{1, 2, 3}}, {{1, 0.5f, 0}}, 200});
    writeSeed("mesh_oct", "two_faces_no_lightmap.oct", oct.build());
    // Light map 0 is 49152 bytes, 128 by 128 pixels of three bytes. The first face already named
    // it in the file before, where it was missing; the second face has -1 and so needs none in
    // either file.
    oct.lightmaps.push_back({0, std::vector<std::uint8_t>(49152, 0x40)});
    writeSeed("mesh_oct", "two_faces_lightmap.oct", oct.build());

    writeSeed("q3_shader", "floor.shader",
              std::string("textures/base/floor\r\n{\r\n\tcull none // both sides\r\n\t{\r\n\t\tmap $lightmap\r\n"
                          "\t}\r\n\t{\r\n\t\tmap textures/base/floor.tga\r\n\t\tblendFunc GL_DST_COLOR GL_ZERO\r\n"
                          "\t\ttcmod scroll 0.5 / 2\r\n\t}\r\n}\r\n"));
    writeSeed("q3_shader", "entities.txt",
              std::string("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n{\n\"x\" \"1\"\n}\n}\n"));
}

// ---- terrain height maps: a mode byte, then the file ----

void makeTerrainSeeds()
{
    // 17 × 17 samples of 8 bits (mode 0x04: patch size 17) and 9 × 9 of 16
    // bits smoothed once (mode 0x11).
    Bytes raw8 = {0x04};
    // 289 samples for 17 by 17, one byte each. The remainder keeps the heights below 97 and makes
    // them jump, so the surface has steep steps as well as slopes.
    for (int i = 0; i < 17 * 17; ++i)
        raw8.push_back(static_cast<std::uint8_t>((i * 7) % 97));
    writeSeed("terrain", "raw8_17.raw", raw8);
    Bytes raw16 = {0x11};
    for (int i = 0; i < 9 * 9; ++i)
    {
        // Two bytes a sample, 162 in all. The first byte wraps as it grows, and the second goes
        // from 0 to 2 over the 81 samples.
        raw16.push_back(static_cast<std::uint8_t>(i * 13));
        raw16.push_back(static_cast<std::uint8_t>(i / 40));
    }
    writeSeed("terrain", "raw16_9.raw", raw16);
    // A 9 × 9 grey TGA (mode 0x03).
    imgfix::TgaDesc tga;
    tga.width = tga.height = 9;
    tga.depth = 24;
    // The 81 values go up to 240, so none wraps, and the three channels are equal, which makes the
    // picture grey although it is stored in colour.
    for (int i = 0; i < 81; ++i)
    {
        imgfix::Pixel p;
        p.r = p.g = p.b = static_cast<std::uint8_t>(i * 3);
        tga.pixels.push_back(p);
    }
    // The mode byte comes first and the picture is appended unchanged, so its own offsets count
    // from the second byte of the seed.
    Bytes image = {0x03};
    const imgfix::Bytes file = imgfix::buildTGA(tga);
    image.insert(image.end(), file.begin(), file.end());
    writeSeed("terrain", "grey_9.tga", image);
}

// ---- TrueType fonts ----

void makeTrueTypeFontSeeds()
{
    testsupport::TrueTypeBuilder font(1000);
    font.addBox('A', 100, 0, 600, 700, 700);
    font.addBox('g', 50, -200, 450, 500, 500);
    // A square ring: the outer contour runs one way round and the inner one the other, which is
    // what makes the inside a hole.
    font.addGlyph({{{0, 0}, {0, 600}, {600, 600}, {600, 0}}, {{150, 150}, {450, 150}, {450, 450}, {150, 450}}}, 650);
    // Two characters share glyph 3, the ring added just before. The number follows from the order
    // in which glyphs are added, so another one placed earlier would change what these codes show.
    font.map(0x00E9, 3).map('W', 3);
    // A glyph without any area that still moves on by 1000, the full size of this font, so an
    // empty outline with an advance is covered.
    font.addBox(0x2003, 0, 0, 0, 0, 1000);
    writeSeed("truetype_font", "boxes.ttf", Bytes(font.build()));
    writeSeed("truetype_font", "no_glyphs_mapped.ttf", Bytes(testsupport::TrueTypeBuilder(2048).build()));
}

// ---- scene files ----

void makeSceneSeeds()
{
    // A scene of the stock node kinds as the scene manager saves it, and a
    // small hand-written one with the elements the reader skips.
    using namespace duz;
    video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2d<s32>(480, 320));
    io::IFileSystem* fs = io::createFileSystem();
    scene::CSceneManager* manager = DUZ_NEW scene::CSceneManager(driver, fs, nullptr);
    manager->setAmbientLight(video::SColorf(0.2f, 0.3f, 0.4f, 1.0f));
    scene::ISceneNode* group = manager->addEmptySceneNode(nullptr, 1);
    // The cube, the sphere and the billboard are children of this node, while the light, the
    // camera and the dummy node hang from the root, so the saved file has two levels.
    group->setName("group");
    manager->addCubeSceneNode(2.0f, group, 2)->getMaterial(0).setFlag(32, true);
    manager->addSphereSceneNode(1.0f, 8, group, 3);
    manager->addLightSceneNode(nullptr, core::vector3df(0, 5, 0));
    manager->addBillboardSceneNode(group);
    manager->addDummyTransformationSceneNode();
    manager->addCameraSceneNode(nullptr, core::vector3df(0, 0, -10));
    SeedWriteFile* file = DUZ_NEW SeedWriteFile();
    manager->saveScene(file);
    // In UTF-8: the writer's UTF-32 is four times the bytes for the fuzzer
    // to carry through every mutation, and its inputs grow to the largest
    // seed (the wide reader has the XML targets' seeds).
    writeSeed("scene_xml", "stock_nodes.xml", writerSeedUtf8(file->Data));
    // The text has been copied out by now. The manager was built on the file system and the driver
    // and so is released before them.
    file->drop();
    manager->drop();
    fs->drop();
    driver->drop();

    // A node of an unknown type contains one of a known type, so skipping the outer one raises the
    // question of what happens to the inner. The cube has an empty second material block and an
    // element that the reader does not know.
    writeSeed("scene_xml", "hand_written.xml",
              std::string("<?xml version=\"1.0\"?><duz_scene><attributes><string name=\"Name\" value=\"s\"/>"
                          "</attributes><node type=\"cube\"><materials><attributes><bool name=\"Wireframe\" "
                          "value=\"true\"/></attributes><attributes/></materials><animators><attributes>"
                          "<string name=\"Type\" value=\"rotation\"/></attributes></animators><userData>"
                          "<attributes><int name=\"u\" value=\"1\"/></attributes></userData>"
                          "<node type=\"nothing\"><node type=\"empty\"/></node><odd/></node></duz_scene>"));
}

} // namespace

// ---- navigation files ----

void makeNavMeshSeeds()
{
    // The intact file is the start for two damaged ones, one that ends halfway and one with a
    // single byte changed. The functions from here on stand outside the unnamed namespace but
    // still reach writeSeed, whose name is visible in the rest of the file.
    const std::vector<std::uint8_t> whole = rookfuzz::navMeshFuzzFile();
    writeSeed("nav_mesh", "ground.bin", whole);
    writeSeed("nav_mesh", "cut.bin", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    std::vector<std::uint8_t> lying = whole;
    lying[4] = 0xFF; // the first set's index count
    writeSeed("nav_mesh", "lying_count.bin", lying);
}

// ---- city scenes ----

void makeCitySceneSeeds()
{
    // The referenced models (each names nothing further), and a part that
    // names them all (the target reads every other name as the tree).
    using testsupport::BcolBuilder;
    // The names matter here and not only the contents: they are what the part below refers to, so
    // renaming a seed would break the link between them.
    writeSeed("city_scene", "wall.bcol", BcolBuilder::write(testsupport::wallScene()).bytes);
    writeSeed("city_scene", "ramp.bcol", BcolBuilder::write(testsupport::rampScene()).bytes);
    writeSeed("city_scene", "tree.bcol", BcolBuilder::write(testsupport::treeScene()).bytes);
    writeSeed("city_scene", "lamp.bcol", BcolBuilder::write(testsupport::lampScene()).bytes);
    testsupport::CityPartOptions part;
    part.size = 1000;
    part.blocks = 2;
    part.collision = true;
    part.trees = 1;
    part.lamp = true;
    writeSeed("city_scene", "part.bcol", BcolBuilder::write(testsupport::cityPartScene(part)).bytes);
    testsupport::BcolDocument pivots;
    // Two collision quads that are not plain: one with a fifth point and one whose corners are in
    // crossed order, so the outline intersects itself.
    testsupport::CollisionQuadDesc five;
    five.id = "five_Plane";
    five.extraVertex = true;
    testsupport::CollisionQuadDesc crossed;
    crossed.id = "crossed_Plane";
    crossed.crossed = true;
    const float lo[3] = {0, 0, 0}, hi[3] = {50, 50, 50};
    // The document is passed along because a node only refers to its geometry, which has to be in
    // the document as well. The same goes for the collision quads below, which is why all of them
    // get the same one.
    testsupport::BcolNodeDesc mesh = testsupport::boxMeshNode(pivots, "box", lo, hi);
    pivots.visualScenes.push_back(
        {"s", "s",
         {testsupport::pivotNode("a_PIVOT", {testsupport::pivotNode("b_PIVOT")}),
          testsupport::propertyNode("levels", "lod=0;lodmax=500\nbillboard=1", {mesh}),
          testsupport::collisionQuadNode(pivots, five), testsupport::collisionQuadNode(pivots, crossed)}});
    pivots.scene = {{6, "#s"}};
    writeSeed("city_scene", "pivots_levels_quads.bcol", BcolBuilder::write(pivots).bytes);
}

// Runs the makers one after another and then checks the result against the list of fuzz targets.
// It returns 2 for a wrong call, 1 if a file could not be written or a target has no folder, and 0
// otherwise, so the build stops on an incomplete corpus.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make-fuzz-seeds <folder>\n");
        return 2;
    }
    g_seedRoot = argv[1];
    makeArchiveSeeds();
    makeXmlSeeds();
    makeImageSeeds();
    makeRawTextureSeeds();
    // Must come before the rewriting and the playing seeds, since both copy what this one leaves
    // on disk.
    makeSwfMovieSeeds();
    makeSwfActionSeeds();
    makeSwfAbcSeeds();
    makeSwfRewriteSeeds();
    // Has to stay between the movie seeds, which it copies, and the drawing seeds, which copy its
    // folder. Swapped with the next line, the drawing target would get only its own movie with
    // masks, and no message would say so.
    makeSwfPlaySeeds();
    makeSwfDrawSeeds();
    makeSwfButtonSeeds();
    makeSwfFntSeeds();
    makeSwfFontSeeds();
    makeSwfTextSeeds();
    makeSwfHtmlSeeds();
    makeSwfCacheSeeds();
    makeSwfPclipSeeds();
    makeColladaImageSeeds();
    makeSpriteBankSeeds();
    makeMeshSeeds();
    makeLevelSeeds();
    makeTerrainSeeds();
    makeB3dSeeds();
    makeXSeeds();
    makeKeyFrameMeshSeeds();
    makeSoundSeeds();
    makeGameDataSeeds();
    makeNavMeshSeeds();
    makeCitySceneSeeds();
    makeFontSeeds();
    makeTrueTypeFontSeeds();
    makeGuiSeeds();
    makeSceneSeeds();

    // Every target has a corpus.
    std::size_t count = 0;
    const rookfuzz::FuzzTarget* targets = rookfuzz::fuzzTargets(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        struct stat st;
        // Looks for the folder only, not for files in it. That is enough for a new output folder:
        // writeSeed makes the folder with the first seed, and a seed that could not be written has
        // already been counted. In an older output folder, one left by an earlier run also
        // satisfies the check.
        if (stat((g_seedRoot + "/" + targets[i].name).c_str(), &st) != 0)
        {
            std::fprintf(stderr, "make-fuzz-seeds: no seeds for %s\n", targets[i].name);
            ++g_seedFailures;
        }
    }
    return g_seedFailures ? 1 : 0;
}
