/*
 * Reads the frames, meshes, materials, skin weights and animation keys of an .x file, in text or
 * binary form, into a skinned mesh. The file is held in one buffer with a cursor P moving towards
 * End, and the token and number readers hide most of the difference between the two forms from the
 * parsers above them. Frames become joints at once, while geometry and materials gather in
 * temporary mesh records. After the whole file has parsed, those records are split into one buffer
 * per material and the skin weights renumbered to match. A read past the end sets a lasting flag
 * and moves P to End, so the parsers run dry and the load is refused.
 */
#include "scene/loaders/CXMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "core/fast_atof.h"
#include "core/quaternion.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CSkinnedMesh.h"
#include "scene/ISceneManager.h"
#include "scene/SSkinMeshBuffer.h"
#include "scene/dataFileNames.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

bool isXWhiteSpace(c8 c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// These end a word and are tokens of their own, so "Frame{" splits into "Frame" and "{" with no
// space between them.
bool isXSeparator(c8 c) { return c == '{' || c == '}' || c == ';' || c == ','; }

// Number reading skips whatever does not match here. A plus sign is not in the set, so "+5" is
// read from the 5 on.
bool isXNumberStart(c8 c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// A name as a key, every byte of it (a binary file's names may hold zeros).
std::string xNameKey(const core::stringc& name) { return std::string(name.c_str(), name.size()); }

// A colour channel of the file (0 to 1) as a byte, held to 0-255 rather
// than wrapped: 1.5 stays white instead of turning dark.
u32 xColourByte(f32 value)
{
    const f32 scaled = value * 255.0f;
    // Negated so that NaN, for which every comparison is false, gives 0 as well; converting NaN to
    // an integer is undefined. Negative values end here too.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
    return static_cast<u32>(scaled);
}

void logX(const c8* message) { os::Printer::log(message, ELL_WARNING); }

void logX(const c8* message, const core::stringc& hint) { os::Printer::log(message, hint.c_str(), ELL_WARNING); }

} // namespace

CXMeshFileLoader::CXMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs) {}

CXMeshFileLoader::~CXMeshFileLoader()
{
    clearReader();
    clearMeshes();
}

// The last two characters must be exactly ".x". The length test comes first because the indices n
// - 2 and n - 1 would wrap for a shorter name.
bool CXMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    if (!filename)
        return false;
    const std::size_t n = std::strlen(filename);
    return n >= 2 && filename[n - 2] == '.' && filename[n - 1] == 'x';
}

// Runs one load from start to end. AnimatedMesh points at the new mesh only while the parsers fill
// it. On success the caller receives the reference made here; on failure the partly filled mesh is
// dropped and null returned, so no half-read mesh gets out.
IAnimatedMesh* CXMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    AnimatedMesh = DUZ_NEW CSkinnedMesh();
    CSkinnedMesh* mesh = AnimatedMesh;
    const bool loaded = load(file);
    clearReader();
    clearMeshes();
    AnimatedMesh = nullptr;
    if (!loaded)
    {
        // The reason is logged above it; this line names the file.
        os::Printer::log("X loader: could not load the mesh", file->getFileName(), ELL_ERROR);
        mesh->drop();
        return nullptr;
    }
    // Called last, once joints, keys, weights and buffers are all in place and the weights carry
    // their final vertex and buffer numbers.
    mesh->finalize();
    return mesh;
}

// Brings the reader back to its empty state. ReadFailed has to go with the buffer, or one cut file
// would make parseFile refuse the next one. With P and End both null, canHoldNumbers sees zero
// bytes left.
void CXMeshFileLoader::clearReader()
{
    delete[] Buffer;
    Buffer = nullptr;
    P = nullptr;
    End = nullptr;
    BinaryFormat = false;
    BinaryNumCount = 0;
    FloatSize = 0;
    ReadFailed = false;
    EndReached = false;
}

// The mesh records are owned through raw pointers and must be deleted before the array is emptied.
// The joint map holds indices into the joint array of the mesh being loaded, so keeping it would
// point names at the wrong joints of the next mesh.
void CXMeshFileLoader::clearMeshes()
{
    TemplateMaterials.clear();
    TemplateMaterialByName.clear();
    JointByName.clear();
    for (u32 i = 0; i < Meshes.size(); ++i)
        delete Meshes[i];
    Meshes.clear();
    FrameChain.clear();
}

// ---- reading the bytes ----

bool CXMeshFileLoader::readFileIntoMemory(io::IReadFile* file)
{
    // Frees the buffer of an earlier read before Buffer is overwritten below.
    clearReader();
    const s64 size = file->getSize();
    // The header alone is 16 bytes: a shorter file cannot be checked.
    if (size < 16)
    {
        logX("X File is too small.");
        return false;
    }
    if (size > kMaxFileSize)
    {
        logX("X File is too large.");
        return false;
    }
    // One zero byte past the data stops the number reader at the end.
    Buffer = DUZ_NEW c8[static_cast<std::size_t>(size) + 1];
    Buffer[size] = 0;
    // A short read is refused, so End marks the end of bytes that really came from the file.
    if (file->read(Buffer, static_cast<u32>(size)) != static_cast<s32>(size))
    {
        logX("Could not read from x file.");
        return false;
    }
    End = Buffer + size;

    // The 16 header bytes are four fields of four: the magic word here, a field at offset 4 that
    // is not looked at, the format at 8 and the float width at 12.
    if (std::strncmp(Buffer, "xof ", 4) != 0)
    {
        logX("Not an x file, wrong header.");
        return false;
    }
    if (std::strncmp(Buffer + 8, "txt ", 4) == 0)
        BinaryFormat = false;
    else if (std::strncmp(Buffer + 8, "bin ", 4) == 0)
        BinaryFormat = true;
    else
    {
        logX("Only uncompressed x files currently supported.");
        return false;
    }
    BinaryNumCount = 0;
    if (std::strncmp(Buffer + 12, "0032", 4) == 0)
        FloatSize = 4;
    else if (std::strncmp(Buffer + 12, "0064", 4) == 0)
        FloatSize = 8;
    else
    {
        logX("Float size not supported.");
        return false;
    }
    // Binary tokens start right after the header. In a text file the rest of the header line is
    // skipped first, so that nothing on it is taken for an object name.
    P = Buffer + 16;
    if (!BinaryFormat)
        readUntilEndOfLine();
    // Keeps the model's folder, with its trailing slash, for lookupTexture to search beside the
    // model.
    FilePath = stripPathFromString(file->getFileName(), true);
    return true;
}

// Makes a failed read final. With P at End each later token comes back empty and each later binary
// number fails again, so the parser loops end without testing a flag after every read; parseFile
// then sees ReadFailed. The log line appears once per file, however many reads follow.
void CXMeshFileLoader::failRead()
{
    if (!ReadFailed)
        logX("Data runs past the end of the x file.");
    ReadFailed = true;
    BinaryNumCount = 0;
    P = End;
}

// Puts the value together byte by byte, low byte first, so neither the machine's byte order nor
// the alignment of P matters: bytes 1F 00 give 31. On too few bytes it returns 0 after failRead,
// and callers that must tell this from a real 0 look at ReadFailed.
u16 CXMeshFileLoader::readBinWord()
{
    if (End - P < 2)
    {
        failRead();
        return 0;
    }
    const u8* q = reinterpret_cast<const u8*>(P);
    P += 2;
    return static_cast<u16>(q[0] | (q[1] << 8));
}

u32 CXMeshFileLoader::readBinDWord()
{
    // Compares the distance left instead of computing P + 4, which could point beyond the buffer.
    if (End - P < 4)
    {
        failRead();
        return 0;
    }
    const u8* q = reinterpret_cast<const u8*>(P);
    P += 4;
    return static_cast<u32>(q[0]) | (static_cast<u32>(q[1]) << 8) | (static_cast<u32>(q[2]) << 16) |
           (static_cast<u32>(q[3]) << 24);
}

// Tells whether the bytes left could hold count items of perItem numbers. The parsers ask before
// sizing an array, so a false count in a small file cannot reserve huge memory. It is an upper
// bound, not a promise that the numbers are there. With 120 binary bytes left and 3 numbers per
// item, 120 / 4 / 3 = 10 items pass. Dividing the space, instead of multiplying the count, keeps
// large counts from overflowing.
bool CXMeshFileLoader::canHoldNumbers(u64 count, u64 perItem) const
{
    const u64 left = P < End ? static_cast<u64>(End - P) : 0;
    if (BinaryFormat)
    {
        // The smallest a number takes is its share of a list (the numbers
        // left of the list begun are among the bytes left).
        const u64 size = 4;
        return count <= left / size / (perItem ? perItem : 1);
    }
    // A number and the separator after it.
    return count <= (left + 1) / 2 / (perItem ? perItem : 1);
}

// Stops after the first line-end character. For a "\r\n" pair the "\n" stays behind, which does no
// harm since the callers skip it like other white space.
void CXMeshFileLoader::readUntilEndOfLine()
{
    if (BinaryFormat)
        return;
    while (P < End)
    {
        const c8 c = *P++;
        if (c == '\n' || c == '\r')
            return;
    }
}

void CXMeshFileLoader::findNextNoneWhiteSpace()
{
    if (BinaryFormat)
        return;
    // Loops because a comment may be followed by more space or another comment; only a character
    // that is neither ends it.
    for (;;)
    {
        while (P < End && isXWhiteSpace(*P))
            ++P;
        if (P >= End)
            return;
        if (*P == '#' || (*P == '/' && P + 1 < End && P[1] == '/'))
        {
            readUntilEndOfLine();
            continue;
        }
        return;
    }
}

// Moves to the next character that can start a number, passing separators and also whole words.
// This is how readInt and readFloat get over the ";" and "," between values: "3;0,1,2;" gives 3,
// 0, 1, 2 in four calls. Call it only where a number is due, since it would run past a closing
// brace to find one.
void CXMeshFileLoader::findNextNoneWhiteSpaceNumber()
{
    if (BinaryFormat)
        return;
    while (P < End)
    {
        if (isXNumberStart(*P))
            return;
        if (*P == '#' || (*P == '/' && P + 1 < End && P[1] == '/'))
        {
            readUntilEndOfLine();
            continue;
        }
        ++P;
    }
}

// Returns the next word or separator. An empty result means the end of the data, a failed read or
// an unknown binary token code, and the parser loops treat it as a stop. Binary codes are turned
// into the same words and signs the text form uses, so the parsers compare strings once for both
// forms.
core::stringc CXMeshFileLoader::getNextToken()
{
    if (!BinaryFormat)
    {
        findNextNoneWhiteSpace();
        if (P >= End)
            return core::stringc();
        if (isXSeparator(*P))
            return core::stringc(P++, 1);
        const c8* start = P;
        while (P < End && !isXWhiteSpace(*P) && !isXSeparator(*P))
            ++P;
        return core::stringc(start, static_cast<u32>(P - start));
    }

    if (P >= End)
        return core::stringc();
    const u16 tok = readBinWord();
    switch (tok)
    {
    case 1:
    case 2:
    {
        const u32 len = readBinDWord();
        // A string (2) is followed by two more bytes that must be skipped; a name (1) is not.
        const u64 terminator = tok == 2 ? 2 : 0;
        // Added in 64 bits, so a length near the 32-bit limit cannot wrap to a small sum and pass.
        if (ReadFailed || static_cast<u64>(len) + terminator > static_cast<u64>(End - P))
        {
            failRead();
            return core::stringc();
        }
        core::stringc s(P, len);
        P += len + terminator;
        return s;
    }
    // Numbers met here are skipped and stand in the token stream as placeholders, which match no
    // object name. This lets parseUnknownDataObject walk through data it does not understand.
    // Numbers a parser wants come through startBinaryNumbers instead.
    case 3:
        if (End - P < 4)
            failRead();
        else
            P += 4;
        return "<integer>";
    case 5:
        if (End - P < 16)
            failRead();
        else
            P += 16;
        return "<guid>";
    case 6:
    case 7:
    {
        const u64 count = readBinDWord();
        // A 32-bit count times 8 fits in 64 bits, so the comparison below sees the true length.
        const u64 bytes = count * (tok == 6 ? 4u : static_cast<u64>(FloatSize));
        if (ReadFailed || bytes > static_cast<u64>(End - P))
        {
            failRead();
            return core::stringc();
        }
        P += bytes;
        return tok == 6 ? "<int_list>" : "<flt_list>";
    }
    case 10: return "{";
    case 11: return "}";
    case 12: return "(";
    case 13: return ")";
    case 14: return "[";
    case 15: return "]";
    case 16: return "<";
    case 17: return ">";
    case 18: return ".";
    case 19: return ",";
    case 20: return ";";
    case 31: return "template";
    case 40: return "WORD";
    case 41: return "DWORD";
    case 42: return "FLOAT";
    case 43: return "DOUBLE";
    case 44: return "CHAR";
    case 45: return "UCHAR";
    case 46: return "SWORD";
    case 47: return "SDWORD";
    case 48: return "void";
    case 49: return "string";
    case 50: return "unicode";
    case 51: return "cstring";
    case 52: return "array";
    default: return core::stringc();
    }
}

// Reads a quoted string. In text form it must open with a quote and its closing quote must be
// followed directly by ";", or the result is false. The text is appended to out, while the binary
// form assigns it, so callers pass an empty string. The binary form returns true even for an empty
// token; a cut file then shows up in the reads that follow.
bool CXMeshFileLoader::getNextTokenAsString(core::stringc& out)
{
    if (BinaryFormat)
    {
        out = getNextToken();
        return true;
    }
    findNextNoneWhiteSpace();
    if (P >= End || *P != '"')
        return false;
    ++P;
    const c8* start = P;
    while (P < End && *P != '"')
        ++P;
    out.append(core::stringc(start, static_cast<u32>(P - start)));
    if (P >= End)
        return false;
    ++P;
    if (P < End && *P == ';')
    {
        ++P;
        return true;
    }
    return false;
}

// Opens the next run of numbers in a binary file and sets BinaryNumCount to how many it holds.
// listToken is the code of the list form (6 for integers, 7 for floats) and size the bytes per
// number. After a list of 3, three reads take their values straight from the bytes and the fourth
// comes back here. Runs need not match the parsers' items: one list may cover several vectors.
bool CXMeshFileLoader::startBinaryNumbers(u16 listToken, u32 size)
{
    for (;;)
    {
        if (P >= End)
        {
            // A number asked for at the end: the parsers stop on the tokens
            // that follow, but the file was cut.
            failRead();
            return false;
        }
        const u16 tok = readBinWord();
        if (ReadFailed)
            return false;
        if (tok != listToken)
        {
            // A token other than the list code is taken as introducing a single number.
            BinaryNumCount = 1;
            return true;
        }
        const u32 count = readBinDWord();
        // The entire list must fit before its first number is handed out.
        if (ReadFailed || static_cast<u64>(count) * size > static_cast<u64>(End - P))
        {
            failRead();
            return false;
        }
        // An empty list holds no number: the next run has it.
        if (count)
        {
            BinaryNumCount = count;
            return true;
        }
    }
}

// Reads an unsigned integer. The binary form takes it from the current run, opening one if needed;
// the text form skips to a digit or sign and gathers digits. It returns 0 when no digits are
// there, so a 0 alone does not prove that a number was read.
u32 CXMeshFileLoader::readInt()
{
    if (BinaryFormat)
    {
        if (!BinaryNumCount && !startBinaryNumbers(6, 4))
            return 0;
        --BinaryNumCount;
        return readBinDWord();
    }
    findNextNoneWhiteSpaceNumber();
    u32 value = 0;
    while (P < End && *P >= '0' && *P <= '9')
    {
        // Unsigned, so more digits than 32 bits hold wrap around without undefined behaviour.
        // Counts and indices are therefore checked by the parsers before they are used on an
        // array.
        value = value * 10u + static_cast<u32>(*P - '0');
        ++P;
    }
    return value;
}

f32 CXMeshFileLoader::readFloat()
{
    if (BinaryFormat)
    {
        if (!BinaryNumCount && !startBinaryNumbers(7, static_cast<u32>(FloatSize)))
            return 0;
        --BinaryNumCount;
        // Eight-byte floats are built from the highest byte down, which reads the file's
        // low-byte-first order on any machine, then narrowed to f32. The bits are moved with
        // memcpy because reading them through a pointer of another type is undefined.
        if (FloatSize == 8)
        {
            if (End - P < 8)
            {
                failRead();
                return 0;
            }
            u64 bits = 0;
            for (int i = 7; i >= 0; --i)
                bits = (bits << 8) | static_cast<u8>(P[i]);
            P += 8;
            f64 d;
            std::memcpy(&d, &bits, 8);
            return static_cast<f32>(d);
        }
        const u32 bits = readBinDWord();
        f32 f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    findNextNoneWhiteSpaceNumber();
    if (P >= End)
        return 0;
    f32 f = 0;
    // The zero byte past the data ends the number at the latest.
    P = core::fast_atof_move(P, f);
    // Holds P inside the data, since later checks work on End - P and rely on its not being
    // negative.
    if (P > End)
        P = End;
    return f;
}

// The result is always true, here and in readVector3. Missing data gives zeros, and it is the
// checks after the array, or ReadFailed, that notice it.
bool CXMeshFileLoader::readVector2(core::vector2df& vec)
{
    vec.X = readFloat();
    vec.Y = readFloat();
    return true;
}

bool CXMeshFileLoader::readVector3(core::vector3df& vec)
{
    vec.X = readFloat();
    vec.Y = readFloat();
    vec.Z = readFloat();
    return true;
}

// Takes 16 values in file order and one semicolon after them. Text matrices end in two, so the
// caller reads the second itself.
bool CXMeshFileLoader::readMatrix(core::matrix4& mat)
{
    for (u32 i = 0; i < 16; ++i)
        mat[i] = readFloat();
    return checkForOneFollowingSemicolons();
}

bool CXMeshFileLoader::readRGBA(video::SColor& color)
{
    const f32 r = readFloat();
    const f32 g = readFloat();
    const f32 b = readFloat();
    const f32 a = readFloat();
    // The file stores red, green, blue, alpha, while SColor takes alpha first.
    color = video::SColor(xColourByte(a), xColourByte(r), xColourByte(g), xColourByte(b));
    return checkForOneFollowingSemicolons();
}

bool CXMeshFileLoader::readRGB(video::SColor& color)
{
    const f32 r = readFloat();
    const f32 g = readFloat();
    const f32 b = readFloat();
    color = video::SColor(255, xColourByte(r), xColourByte(g), xColourByte(b));
    return checkForOneFollowingSemicolons();
}

// Reads the optional name and the opening brace after an object keyword, so both "Frame Root {"
// and "Frame {" pass. Without a name outname is left untouched, which is why callers hand in an
// empty string.
bool CXMeshFileLoader::readHeadOfDataObject(core::stringc* outname)
{
    const core::stringc nameOrBrace = getNextToken();
    if (nameOrBrace == "{")
        return true;
    if (outname)
        *outname = nameOrBrace;
    return getNextToken() == "{";
}

bool CXMeshFileLoader::checkForClosingBrace() { return getNextToken() == "}"; }

// Binary files are read as having no semicolons here, so nothing is consumed and the answer is
// true. In text form the token is consumed even when it is something else; a caller that can go on
// after false has to allow for the lost token, as parseDataObjectAnimationKey does.
bool CXMeshFileLoader::checkForOneFollowingSemicolons()
{
    if (BinaryFormat)
        return true;
    return getNextToken() == ";";
}

bool CXMeshFileLoader::checkForTwoFollowingSemicolons()
{
    if (BinaryFormat)
        return true;
    for (u32 k = 0; k < 2; ++k)
        if (getNextToken() != ";")
            return false;
    return true;
}

// Skips an object of a kind the loader does not use. The first loop passes an optional name up to
// the opening brace; the second counts braces until that one is closed. For "{ a { b } }" the
// counter goes 1, 2, 1, 0. Counting instead of recursing keeps deep nesting from using up the
// stack.
bool CXMeshFileLoader::parseUnknownDataObject()
{
    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
            return false;
        if (t == "{")
            break;
    }
    u32 counter = 1;
    while (counter)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
            return false;
        if (t == "{")
            ++counter;
        else if (t == "}")
            --counter;
    }
    return true;
}

bool CXMeshFileLoader::parseDataObjectTemplate()
{
    core::stringc name;
    if (!readHeadOfDataObject(&name))
    {
        os::Printer::log("Left delimiter in template data object missing.", name.c_str(), ELL_ERROR);
        return false;
    }
    getNextToken(); // the template's GUID
    // Nested braces are not counted, so the first closing brace ends the template.
    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t == "}")
            return true;
        if (t.size() == 0)
            return false;
    }
}

// Splits at the last slash of either kind, since names in model files may use both. "tex/wall.png"
// gives "tex/" for directory and "wall.png" otherwise. Without a slash the directory is empty and
// the file name is the whole path.
core::stringc CXMeshFileLoader::stripPathFromString(const core::stringc& path, bool directory) const
{
    s32 slash = -1;
    for (u32 i = 0; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            slash = static_cast<s32>(i);
    if (directory)
        return slash < 0 ? core::stringc() : path.subString(0, slash + 1);
    return slash < 0 ? path : path.subString(static_cast<u32>(slash + 1), path.size() - static_cast<u32>(slash + 1));
}

// ---- the data objects ----

bool CXMeshFileLoader::load(io::IReadFile* file)
{
    if (!readFileIntoMemory(file))
        return false;
    if (!parseFile())
        return false;
    // Has to wait for the whole file: skin weights can come before the frames they name, and
    // buffer numbers depend on the materials of all meshes before.
    return buildBuffers();
}

bool CXMeshFileLoader::parseFile()
{
    EndReached = false;
    while (parseDataObject())
    {
    }
    // Parsing stops at the end of the data or at an object that failed; the
    // latter (its reason logged) refuses the file.
    return EndReached && !ReadFailed;
}

// Handles one top-level object and returns whether to go on. False means either the end of the
// data or a failure, and EndReached tells parseFile which. An empty token with bytes still left,
// such as an unknown binary code, leaves EndReached false, so the file is refused.
bool CXMeshFileLoader::parseDataObject()
{
    const core::stringc objectName = getNextToken();
    if (objectName.size() == 0)
    {
        EndReached = P >= End;
        return false;
    }
    if (objectName == "template")
        return parseDataObjectTemplate();
    if (objectName == "Frame")
        return parseDataObjectFrame(nullptr);
    if (objectName == "Mesh")
    {
        SXMesh* mesh = DUZ_NEW SXMesh();
        // Listed before it is parsed, so clearMeshes frees it even if the parse fails halfway.
        Meshes.push_back(mesh);
        return parseDataObjectMesh(*mesh);
    }
    if (objectName == "AnimationSet")
        return parseDataObjectAnimationSet();
    if (objectName == "Material")
    {
        TemplateMaterials.push_back(SXTemplateMaterial());
        SXTemplateMaterial& entry = TemplateMaterials.getLast();
        entry.Name = getNextToken();
        // emplace leaves an existing entry alone, so the first material of a name is the one that
        // references find. The map keeps an index because the array's elements may move as it
        // grows.
        TemplateMaterialByName.emplace(xNameKey(entry.Name), TemplateMaterials.size() - 1);
        return parseDataObjectMaterial(entry.Material);
    }
    if (objectName == "}")
    {
        logX("} found in dataObject");
        return true;
    }
    logX("Unknown data object in animation of .x file", objectName);
    return parseUnknownDataObject();
}

// Gives the joint of a name, making one without a parent if the name is new. Skin weights and
// animations use it because they may name a frame that has not been read yet; parseDataObjectFrame
// later finds the same joint by name and links it in. The index is also returned, for the weights
// to refer to.
ISkinnedMesh::SJoint* CXMeshFileLoader::findOrCreateJoint(const core::stringc& name, u32& index)
{
    core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
    // One emplace does both lookup and insertion. The size is taken before createJoint runs, so it
    // is the index the new joint gets at the end of the array.
    const auto found = JointByName.emplace(xNameKey(name), joints.size());
    index = found.first->second;
    if (!found.second)
        return joints[index];
    ISkinnedMesh::SJoint* joint = AnimatedMesh->createJoint(nullptr);
    joint->Name = name;
    return joint;
}

// Turns a Frame into a joint and recurses for the frames inside it. A named frame takes over a
// joint already known by that name; an unnamed one gets a joint of its own. FrameChain holds the
// joints of the frames now open, from the outermost in, and serves both the depth limit and the
// test for a frame inside itself.
bool CXMeshFileLoader::parseDataObjectFrame(ISkinnedMesh::SJoint* parent)
{
    // Each level is one more recursive call, so the limit bounds the stack a file can use.
    if (FrameChain.size() >= kMaxFrameDepth)
    {
        logX("Frames nested too deep in x file");
        return false;
    }
    core::stringc name;
    if (!readHeadOfDataObject(&name))
    {
        logX("No opening brace in Frame found in x file");
        return false;
    }

    core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
    ISkinnedMesh::SJoint* joint = nullptr;
    u32 jointIndex = 0;
    if (name.size())
    {
        const auto found = JointByName.find(xNameKey(name));
        if (found != JointByName.end())
        {
            jointIndex = found->second;
            joint = joints[jointIndex];
        }
    }
    if (joint)
    {
        // Reusing an enclosing frame's joint would make it its own ancestor.
        for (u32 i = 0; i < FrameChain.size(); ++i)
            if (FrameChain[i] == joint)
            {
                logX("Frame named like one of its own enclosing frames found in x file", name);
                return false;
            }
        // A joint first made by weights or an animation was created without a parent, so the link
        // is added here.
        if (parent)
            parent->Children.push_back(joint);
    }
    else
    {
        joint = AnimatedMesh->createJoint(parent);
        joint->Name = name;
        jointIndex = joints.size() - 1;
        JointByName.emplace(xNameKey(name), jointIndex);
    }

    FrameChain.push_back(joint);
    bool ok = true;
    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
        {
            logX("Unexpected ending found in Frame in x file.");
            ok = false;
            break;
        }
        if (t == "}")
            break;
        if (t == "Frame")
            ok = parseDataObjectFrame(joint);
        else if (t == "FrameTransformMatrix")
            ok = parseDataObjectTransformationMatrix(joint->LocalMatrix);
        else if (t == "Mesh")
        {
            SXMesh* mesh = DUZ_NEW SXMesh();
            // Remembers the joint by index, so that buildBuffers can hang an unskinned mesh on
            // this frame.
            mesh->AttachedJointID = static_cast<s32>(jointIndex);
            Meshes.push_back(mesh);
            ok = parseDataObjectMesh(*mesh);
        }
        else
        {
            logX("Unknown data object in frame in x file", t);
            ok = parseUnknownDataObject();
        }
        if (!ok)
            break;
    }
    // Removed on failure too, so the chain has its earlier length again whatever the result.
    FrameChain.erase(FrameChain.size() - 1);
    return ok;
}

bool CXMeshFileLoader::parseDataObjectTransformationMatrix(core::matrix4& mat)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Transformation Matrix found in x file");
        return false;
    }
    // Its result is not needed: if the first semicolon was missing, the checks below meet the
    // wrong token and refuse the matrix.
    readMatrix(mat);
    if (!checkForOneFollowingSemicolons())
    {
        logX("No finishing semicolon in Transformation Matrix found in x file");
        return false;
    }
    if (!checkForClosingBrace())
    {
        logX("No closing brace in Transformation Matrix found in x file");
        return false;
    }
    return true;
}

// Reads vertices and faces, then the optional objects after them. That order matters: normals,
// texture coordinates, colours and material indices are written onto the vertices and faces
// already stored. Faces of more than three corners are cut into triangles here, and
// IndexCountPerFace keeps how many indices each one became, so that later per-face data can still
// be matched to them.
bool CXMeshFileLoader::parseDataObjectMesh(SXMesh& mesh)
{
    core::stringc name;
    if (!readHeadOfDataObject(&name))
    {
        logX("No opening brace in Mesh found in x file");
        return false;
    }

    const u32 nVertices = readInt();
    if (!canHoldNumbers(nVertices, 3))
    {
        logX("Vertex count of Mesh larger than the x file holds");
        return false;
    }
    mesh.Vertices.set_used(nVertices);
    if (mesh.Vertices.size() != nVertices)
        return false;
    for (u32 n = 0; n < nVertices; ++n)
    {
        core::vector3df pos;
        readVector3(pos);
        mesh.Vertices[n] = video::S3DVertex(pos, core::vector3df(0, 0, 0), video::SColor(255, 255, 255, 255),
                                            core::vector2df(0, 0));
    }
    if (!BinaryFormat && !checkForTwoFollowingSemicolons())
    {
        logX("No finishing semicolon in Mesh Vertex Array found in x file");
        return false;
    }

    const u32 nFaces = readInt();
    // A face takes its corner count and three corners at least.
    if (!canHoldNumbers(nFaces, 4))
    {
        logX("Face count of Mesh larger than the x file holds");
        return false;
    }
    // Room for one triangle per face at first; faces with more corners add to it below.
    mesh.Indices.set_used(nFaces * 3);
    mesh.IndexCountPerFace.set_used(nFaces);
    if (mesh.Indices.size() != nFaces * 3 || mesh.IndexCountPerFace.size() != nFaces)
        return false;
    core::array<u32> polygon;
    u32 currentIndex = 0;
    for (u32 k = 0; k < nFaces; ++k)
    {
        const u32 corners = readInt();
        if (corners < 3)
        {
            logX("Invalid face count (<3) found in Mesh x file reader.");
            return false;
        }
        // The corner count is tested against the file first, so the sum that follows works with a
        // bounded number. The second test keeps the index total within a signed 32-bit range.
        if (!canHoldNumbers(corners) || static_cast<u64>(mesh.Indices.size()) + 3u * (corners - 3u) > 0x7fffffffu)
        {
            logX("Face corner count of Mesh larger than the x file holds");
            return false;
        }
        polygon.set_used(corners);
        for (u32 c = 0; c < corners; ++c)
        {
            // Checked against the vertex count here, so the normals, colours and buffer code can
            // use the stored indices without testing them again.
            polygon[c] = readInt();
            if (polygon[c] >= nVertices)
            {
                logX("Vertex index out of range in Mesh of x file");
                return false;
            }
        }
        // A face with n corners gives n - 2 triangles. One is already counted, so n - 3 more need
        // room: a pentagon adds 6 indices to its first 3.
        if (corners > 3)
        {
            const u32 grown = mesh.Indices.size() + 3 * (corners - 3);
            mesh.Indices.set_used(grown);
            if (mesh.Indices.size() != grown)
                return false;
        }
        mesh.IndexCountPerFace[k] = 3 * (corners - 2);
        // Cuts the polygon into a fan around its first corner: corners 7, 8, 9, 4 become 7, 8, 9
        // and 7, 9, 4. parseDataObjectMeshNormals repeats this exact order, so the two loops must
        // change together.
        for (u32 t = 0; t + 2 < corners; ++t)
        {
            mesh.Indices[currentIndex++] = polygon[0];
            mesh.Indices[currentIndex++] = polygon[t + 1];
            mesh.Indices[currentIndex++] = polygon[t + 2];
        }
    }
    if (!checkForTwoFollowingSemicolons())
    {
        logX("No finishing semicolon in Mesh Face Array found in x file");
        return false;
    }

    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
        {
            logX("Unexpected ending found in Mesh in x file.");
            return false;
        }
        if (t == "}")
            break;
        bool ok = true;
        if (t == "MeshNormals")
            ok = parseDataObjectMeshNormals(mesh);
        else if (t == "MeshTextureCoords")
            ok = parseDataObjectMeshTextureCoords(mesh);
        else if (t == "MeshVertexColors")
            ok = parseDataObjectMeshVertexColors(mesh);
        else if (t == "MeshMaterialList")
            ok = parseDataObjectMeshMaterialList(mesh);
        else if (t == "VertexDuplicationIndices" || t == "DeclData")
            ok = parseUnknownDataObject();
        else if (t == "XSkinMeshHeader")
            ok = parseDataObjectSkinMeshHeader(mesh);
        else if (t == "SkinWeights")
            ok = parseDataObjectSkinWeights(mesh);
        else
        {
            logX("Unknown data object in mesh in x file", t);
            ok = parseUnknownDataObject();
        }
        if (!ok)
            return false;
    }
    return true;
}

// Reads a list of normals and, for each face, which normal every corner uses, then writes them
// onto the vertices. A vertex shared by several faces has one normal, so the last face read
// decides it. Faces beyond those listed leave their vertices as they were.
bool CXMeshFileLoader::parseDataObjectMeshNormals(SXMesh& mesh)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Mesh Normals found in x file");
        return false;
    }
    const u32 nNormals = readInt();
    if (!canHoldNumbers(nNormals, 3))
    {
        logX("Normal count larger than the x file holds");
        return false;
    }
    core::array<core::vector3df> normals;
    normals.set_used(nNormals);
    if (normals.size() != nNormals)
        return false;
    for (u32 i = 0; i < nNormals; ++i)
        readVector3(normals[i]);
    if (!BinaryFormat && !checkForTwoFollowingSemicolons())
    {
        logX("No finishing semicolon in Mesh Normals Array found in x file");
        return false;
    }

    const u32 nFNormals = readInt();
    if (!canHoldNumbers(nFNormals, 4))
    {
        logX("Not matching normal and face index count found in x file");
        return false;
    }
    core::array<u32> polygon;
    // Walks mesh.Indices in step with the faces. This works because every face read so far had the
    // same corner count as the mesh's face, so it takes up the same number of entries.
    u32 entry = 0;
    for (u32 k = 0; k < nFNormals; ++k)
    {
        const u32 corners = readInt();
        // Normals go per corner onto the mesh's faces: a face of another
        // shape, or one past the mesh's, has nothing to go onto.
        if (k >= mesh.IndexCountPerFace.size() || corners < 3 ||
            3ull * (corners - 2ull) != mesh.IndexCountPerFace[k])
        {
            logX("Not matching normal and face index count found in x file");
            return false;
        }
        polygon.set_used(corners);
        for (u32 c = 0; c < corners; ++c)
        {
            polygon[c] = readInt();
            if (polygon[c] >= nNormals)
            {
                logX("Normal index out of range in x file");
                return false;
            }
        }
        for (u32 t = 0; t + 2 < corners; ++t)
        {
            mesh.Vertices[mesh.Indices[entry++]].Normal = normals[polygon[0]];
            mesh.Vertices[mesh.Indices[entry++]].Normal = normals[polygon[t + 1]];
            mesh.Vertices[mesh.Indices[entry++]].Normal = normals[polygon[t + 2]];
        }
    }
    if (!checkForTwoFollowingSemicolons())
    {
        logX("No finishing semicolon in Mesh Face Normals Array found in x file");
        return false;
    }
    if (!checkForClosingBrace())
    {
        logX("No closing brace in Mesh Normals found in x file");
        return false;
    }
    return true;
}

// Texture coordinates carry no index: the i-th pair belongs to the i-th vertex.
bool CXMeshFileLoader::parseDataObjectMeshTextureCoords(SXMesh& mesh)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Mesh Texture Coordinates found in x file");
        return false;
    }
    const u32 count = readInt();
    if (!canHoldNumbers(count, 2))
    {
        logX("Texture coordinate count larger than the x file holds");
        return false;
    }
    for (u32 i = 0; i < count; ++i)
    {
        core::vector2df uv;
        readVector2(uv);
        // Coordinates past the mesh's vertices have no vertex to go to.
        if (i < mesh.Vertices.size())
            mesh.Vertices[i].TCoords = uv;
    }
    if (!BinaryFormat && !checkForTwoFollowingSemicolons())
    {
        logX("No finishing semicolon in Mesh Texture Coordinates Array found in x file");
        return false;
    }
    if (!checkForClosingBrace())
    {
        logX("No closing brace in Mesh Texture Coordinates Array found in x file");
        return false;
    }
    return true;
}

bool CXMeshFileLoader::parseDataObjectMeshVertexColors(SXMesh& mesh)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace for Mesh Vertex Colors found in x file");
        return false;
    }
    // Tells buildBuffers to keep these colours instead of filling the vertices with the material's
    // diffuse colour.
    mesh.HasVertexColors = true;
    const u32 count = readInt();
    // An index and four channels for each entry.
    if (!canHoldNumbers(count, 5))
    {
        logX("Vertex colour count larger than the x file holds");
        return false;
    }
    for (u32 i = 0; i < count; ++i)
    {
        const u32 index = readInt();
        if (index >= mesh.Vertices.size())
        {
            logX("index value in parseDataObjectMeshVertexColors out of bounds");
            return false;
        }
        // readRGBA takes the first semicolon after the colour and the next line the second. Both
        // results are ignored, since the next number is found by skipping separators anyway; only
        // the end of the array is checked.
        readRGBA(mesh.Vertices[index].Color);
        checkForOneFollowingSemicolons();
    }
    if (!checkForOneFollowingSemicolons())
    {
        logX("No finishing semicolon in Mesh Vertex Colors Array found in x file");
        return false;
    }
    if (!checkForClosingBrace())
    {
        logX("No closing brace in Mesh Texture Coordinates Array found in x file");
        return false;
    }
    return true;
}

// Reads which material each face uses, then the materials themselves, written out in place or
// named by reference. The file's indices are per face, while FaceMaterialIndices is per triangle,
// so each index is repeated for the triangles its face was cut into.
bool CXMeshFileLoader::parseDataObjectMeshMaterialList(SXMesh& mesh)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Mesh Material List found in x file");
        return false;
    }
    const u32 nMaterials = readInt();
    // Only room: a lying count must not reserve much.
    mesh.Materials.reallocate(mesh.Materials.size() + (nMaterials < 64 ? nMaterials : 64));

    const u32 nFaceIndices = readInt();
    const u32 faces = mesh.IndexCountPerFace.size();
    // Only as many indices as the mesh has faces are read, so the smaller of the two counts must
    // fit.
    if (!canHoldNumbers(nFaceIndices < faces ? nFaceIndices : faces))
    {
        logX("Face index count of Mesh Material list larger than the x file holds");
        return false;
    }
    const u32 triangles = mesh.Indices.size() / 3;
    mesh.FaceMaterialIndices.set_used(triangles);
    if (mesh.FaceMaterialIndices.size() != triangles)
        return false;
    u32 triangle = 0;
    u32 current = 0;
    for (u32 face = 0; face < faces; ++face)
    {
        // A list shorter than the faces lets its last index run on, so a single entry covers the
        // whole mesh. With no entry every face uses material 0.
        if (face < nFaceIndices)
            current = readInt();
        // A quad has 6 indices, so its material is stored twice. The per-face counts add up to
        // mesh.Indices.size(), which keeps triangle within the array.
        for (u32 k = 0; k < mesh.IndexCountPerFace[face] / 3; ++k)
            mesh.FaceMaterialIndices[triangle++] = current;
    }
    if (!BinaryFormat && P < End && *P == ';')
        ++P;

    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
        {
            logX("Unexpected ending found in Mesh Material list in .x file.");
            return false;
        }
        if (t == "}")
            break;
        if (t == "{")
        {
            // A reference names one material: the first of its name.
            const core::stringc refName = getNextToken();
            const auto found = TemplateMaterialByName.find(xNameKey(refName));
            // An unknown name adds no material. The face indices are compared with the materials
            // really collected, later in buildBuffers.
            if (found != TemplateMaterialByName.end())
                mesh.Materials.push_back(TemplateMaterials[found->second].Material);
            getNextToken(); // the closing brace
        }
        else if (t == "Material")
        {
            mesh.Materials.push_back(video::SMaterial());
            if (!parseDataObjectMaterial(mesh.Materials.getLast()))
                return false;
        }
        else if (t == ";")
        {
        }
        else
        {
            logX("Unknown data object in material list in x file", t);
            if (!parseUnknownDataObject())
                return false;
        }
    }
    return true;
}

// Reads the fixed run of diffuse colour, shininess, specular and emissive colour, then the
// optional objects up to the brace. Serves both top-level materials, whose name the caller has
// already taken, and those inside a mesh's material list.
bool CXMeshFileLoader::parseDataObjectMaterial(video::SMaterial& material)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Mesh Material found in .x file");
        return false;
    }
    video::SColor colour;
    readRGBA(colour);
    material.setDiffuseColor(colour);
    // The second of the two semicolons after a colour; the first went with readRGBA. The same
    // holds after the two readRGB calls below.
    checkForOneFollowingSemicolons();
    material.setShininess(readFloat());
    readRGB(colour);
    material.setSpecularColor(colour);
    checkForOneFollowingSemicolons();
    readRGB(colour);
    material.setEmissiveColor(colour);
    checkForOneFollowingSemicolons();

    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
        {
            logX("Unexpected ending found in Mesh Material in .x file.");
            return false;
        }
        if (t == "}")
            break;
        // Compared without case because the keyword is also met as "TextureFileName".
        if (t.equals_ignore_case("TextureFilename"))
        {
            core::stringc textureName;
            if (!parseDataObjectTextureFilename(textureName))
                return false;
            // Always layer 0, so with several names in one material the last one stays.
            material.setTexture(0, lookupTexture(textureName));
        }
        else
        {
            logX("Unknown data object in material in .x file", t);
            if (!parseUnknownDataObject())
                return false;
        }
    }
    return true;
}

bool CXMeshFileLoader::parseDataObjectTextureFilename(core::stringc& texturename)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Texture filename found in x file");
        return false;
    }
    if (!getNextTokenAsString(texturename))
    {
        logX("Unknown syntax while reading texture filename string in x file");
        return false;
    }
    if (!checkForClosingBrace())
    {
        logX("No closing brace in Texture filename found in x file");
        return false;
    }
    return true;
}

// Finds a texture in three steps: the name as written, then its base name in the model's folder,
// then the base name alone through the driver. Without a driver, or with nothing left as a base
// name, the material gets no texture and the load goes on.
video::ITexture* CXMeshFileLoader::lookupTexture(const core::stringc& name)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return nullptr;
    // A name leaving its folder (a path on the artist's machine) is tried
    // by its base name alone.
    if (FileSystem && dataNameStaysInFolder(name) && FileSystem->existFile(name))
        return driver->getTexture(name);
    if (dataBaseName(name).size() == 0)
        return nullptr;
    const core::stringc besideModel = FilePath + stripPathFromString(name, false);
    if (FileSystem && FileSystem->existFile(besideModel))
        return driver->getTexture(besideModel);
    return driver->getTexture(stripPathFromString(besideModel, false));
}

// The three counts are read only to get past them: the weights are sized by the SkinWeights
// objects themselves.
bool CXMeshFileLoader::parseDataObjectSkinMeshHeader(SXMesh&)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Skin Mesh header found in .x file");
        return false;
    }
    readInt(); // most weights per vertex
    readInt(); // most weights per face
    readInt(); // bones
    if (!BinaryFormat)
        getNextToken();
    if (!checkForClosingBrace())
    {
        logX("No closing brace in skin mesh header in x file");
        return false;
    }
    return true;
}

// Reads the weights one joint has on this mesh: all vertex numbers first, then all strengths, then
// the joint's offset matrix. Vertex numbers still count within the file's mesh here. WeightJoint
// and WeightNum note where each weight went, so that buildBuffers can find it again and turn the
// number into a buffer and a position in it.
bool CXMeshFileLoader::parseDataObjectSkinWeights(SXMesh& mesh)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Skin Weights found in .x file");
        return false;
    }
    core::stringc jointName;
    if (!getNextTokenAsString(jointName))
    {
        logX("Unknown syntax while reading transfrom node name string in .x file");
        return false;
    }
    // Keeps buildBuffers from also attaching the mesh to its frame, since its joints move it
    // already.
    mesh.HasSkinning = true;
    u32 jointIndex = 0;
    ISkinnedMesh::SJoint* joint = findOrCreateJoint(jointName, jointIndex);

    const u32 nWeights = readInt();
    // An index and a strength each.
    if (!canHoldNumbers(nWeights, 2))
    {
        logX("Weight count larger than the x file holds");
        return false;
    }
    joint->Weights.reallocate(joint->Weights.size() + nWeights);
    mesh.WeightJoint.reallocate(mesh.WeightJoint.size() + nWeights);
    mesh.WeightNum.reallocate(mesh.WeightNum.size() + nWeights);
    // The joint may hold weights from an earlier mesh. With 10 there and 4 new ones, the strengths
    // go to entries 10 to 13.
    const u32 first = joint->Weights.size();
    for (u32 i = 0; i < nWeights; ++i)
    {
        mesh.WeightJoint.push_back(jointIndex);
        // Taken before createWeight adds the entry, so it is the index the new weight will have.
        // An index stays right when the array grows, where a pointer might not.
        mesh.WeightNum.push_back(joint->Weights.size());
        ISkinnedMesh::SVertexWeight* weight = AnimatedMesh->createWeight(joint);
        weight->buffer_id = 0;
        weight->vertex_id = readInt();
    }
    for (u32 i = 0; i < nWeights && first + i < joint->Weights.size(); ++i)
        joint->Weights[first + i].strength = readFloat();

    for (u32 i = 0; i < 16; ++i)
        joint->GlobalInversedMatrix[i] = readFloat();
    // Two semicolons close the matrix in text form. The first result can be ignored because a
    // missing one makes the second check fail.
    checkForOneFollowingSemicolons();
    if (!checkForOneFollowingSemicolons())
    {
        logX("No finishing semicolon in Skin Weights found in x file");
        return false;
    }
    if (!checkForClosingBrace())
    {
        logX("No closing brace in Skin Weights found in x file");
        return false;
    }
    return true;
}

// The set's name is read but not used: keys of every set go onto the same joints.
bool CXMeshFileLoader::parseDataObjectAnimationSet()
{
    core::stringc name;
    if (!readHeadOfDataObject(&name))
    {
        logX("No opening brace in Animation Set found in x file");
        return false;
    }
    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
        {
            logX("Unexpected ending found in Animation set in x file.");
            return false;
        }
        if (t == "}")
            return true;
        if (t == "Animation")
        {
            if (!parseDataObjectAnimation())
                return false;
        }
        else
        {
            logX("Unknown data object in animation set in x file", t);
            if (!parseUnknownDataObject())
                return false;
        }
    }
}

// Collects the keys of one animated frame. The reference "{ name }" may stand before or after the
// keys, so they are gathered first and handed over at the end. Keys without a frame name are
// dropped with a warning, and the rest of the file is still read.
bool CXMeshFileLoader::parseDataObjectAnimation()
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Animation found in x file");
        return false;
    }
    // The keys wait here until the frame they animate is known.
    ISkinnedMesh::SJoint keys;
    core::stringc frameName;
    for (;;)
    {
        const core::stringc t = getNextToken();
        if (t.size() == 0)
        {
            logX("Unexpected ending found in Animation in x file.");
            return false;
        }
        if (t == "}")
            break;
        if (t == "AnimationKey")
        {
            if (!parseDataObjectAnimationKey(&keys))
                return false;
        }
        else if (t == "AnimationOptions")
        {
            if (!parseUnknownDataObject())
                return false;
        }
        else if (t == "{")
        {
            frameName = getNextToken();
            if (!checkForClosingBrace())
            {
                logX("Unexpected ending found in Animation in x file.");
                return false;
            }
        }
        else
        {
            logX("Unknown data object in animation in x file", t);
            if (!parseUnknownDataObject())
                return false;
        }
    }

    if (frameName.size() == 0)
    {
        logX("joint name was never given");
        return true;
    }
    u32 index = 0;
    // The frame may come later in the file, or not at all; either way the keys have a joint to go
    // to.
    ISkinnedMesh::SJoint* joint = findOrCreateJoint(frameName, index);
    // Keys are added behind those the joint already has, so several animations of one frame add up
    // instead of replacing each other.
    joint->PositionKeys.reallocate(joint->PositionKeys.size() + keys.PositionKeys.size());
    for (u32 i = 0; i < keys.PositionKeys.size(); ++i)
        joint->PositionKeys.push_back(keys.PositionKeys[i]);
    joint->ScaleKeys.reallocate(joint->ScaleKeys.size() + keys.ScaleKeys.size());
    for (u32 i = 0; i < keys.ScaleKeys.size(); ++i)
        joint->ScaleKeys.push_back(keys.ScaleKeys[i]);
    joint->RotationKeys.reallocate(joint->RotationKeys.size() + keys.RotationKeys.size());
    for (u32 i = 0; i < keys.RotationKeys.size(); ++i)
        joint->RotationKeys.push_back(keys.RotationKeys[i]);
    return true;
}

// Reads one list of keys: type 0 is rotation, 1 scale, 2 position, 3 and 4 whole matrices. Each
// key is a time, a value count that must suit the type, and the values. At the end the optional
// semicolon check may swallow the closing brace in a text file; going back one character is
// enough, as a brace is a one-character token and the binary form reads nothing there.
bool CXMeshFileLoader::parseDataObjectAnimationKey(ISkinnedMesh::SJoint* joint)
{
    if (!readHeadOfDataObject())
    {
        logX("No opening brace in Animation Key found in x file");
        return false;
    }
    const u32 keyType = readInt();
    if (keyType > 4)
    {
        logX("Unknown key type found in Animation Key in x file");
        return false;
    }
    const u32 numberOfKeys = readInt();
    // A time and a value count each at least.
    if (!canHoldNumbers(numberOfKeys, 2))
    {
        logX("Key count larger than the x file holds");
        return false;
    }
    if (numberOfKeys == 0)
        checkForOneFollowingSemicolons();

    for (u32 i = 0; i < numberOfKeys; ++i)
    {
        const u32 fileTime = readInt();
        // Tested while still an integer, before the time is turned into a float.
        if (fileTime > kMaxKeyTime)
        {
            logX("Animation key time past the frames a mesh counts in x file");
            return false;
        }
        const f32 time = static_cast<f32>(fileTime);
        switch (keyType)
        {
        case 0:
        {
            if (readInt() != 4)
            {
                logX("Expected 4 numbers in animation key in x file");
                return false;
            }
            const f32 W = readFloat();
            const f32 X = readFloat();
            const f32 Y = readFloat();
            const f32 Z = readFloat();
            if (!BinaryFormat && !checkForTwoFollowingSemicolons())
            {
                logX("No finishing semicolon after quaternion animation key in x file");
                return false;
            }
            ISkinnedMesh::SRotationKey* key = AnimatedMesh->createRotationKey(joint);
            key->frame = time;
            // The file gives W first, while set takes it last.
            key->rotation.set(X, Y, Z, W);
            break;
        }
        case 1:
        case 2:
        {
            if (readInt() != 3)
            {
                logX("Expected 3 numbers in animation key in x file");
                return false;
            }
            core::vector3df vector;
            readVector3(vector);
            if (!BinaryFormat && !checkForTwoFollowingSemicolons())
            {
                logX("No finishing semicolon after vector animation key in x file");
                return false;
            }
            if (keyType == 2)
            {
                ISkinnedMesh::SPositionKey* key = AnimatedMesh->createPositionKey(joint);
                key->frame = time;
                key->position = vector;
            }
            else
            {
                ISkinnedMesh::SScaleKey* key = AnimatedMesh->createScaleKey(joint);
                key->frame = time;
                key->scale = vector;
            }
            break;
        }
        default:
        {
            if (readInt() != 16)
            {
                logX("Expected 16 numbers in animation key in x file");
                return false;
            }
            core::matrix4 mat;
            for (u32 m = 0; m < 16; ++m)
                mat[m] = readFloat();
            checkForOneFollowingSemicolons();
            if (!BinaryFormat && !checkForOneFollowingSemicolons())
            {
                logX("No finishing semicolon after matrix animation key in x file");
                return false;
            }
            // A matrix key is split into a rotation key and a position key at the same time; the
            // position is read from elements 12 to 14.
            ISkinnedMesh::SRotationKey* rotation = AnimatedMesh->createRotationKey(joint);
            rotation->frame = time;
            rotation->rotation = core::quaternion(mat);
            ISkinnedMesh::SPositionKey* position = AnimatedMesh->createPositionKey(joint);
            position->frame = time;
            position->position = core::vector3df(mat[12], mat[13], mat[14]);
            break;
        }
        }
    }

    // The check may have read the closing brace: step back onto it.
    if (!checkForOneFollowingSemicolons() && P > Buffer)
        --P;
    if (!checkForClosingBrace())
    {
        logX("No closing brace in animation key in x file");
        return false;
    }
    return true;
}

// ---- the buffers ----

bool CXMeshFileLoader::buildBuffers()
{
    core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
    for (u32 n = 0; n < Meshes.size(); ++n)
    {
        SXMesh& mesh = *Meshes[n];
        // Gives every mesh at least one material, so that index 0 is always valid below.
        if (mesh.Materials.size() == 0)
            mesh.Materials.push_back(video::SMaterial());

        const u32 triangles = mesh.Indices.size() / 3;
        // A mesh without a material list draws every face with its first
        // material rather than losing its geometry.
        if (mesh.FaceMaterialIndices.size() != triangles)
        {
            mesh.FaceMaterialIndices.set_used(triangles);
            if (mesh.FaceMaterialIndices.size() != triangles)
                return false;
            for (u32 i = 0; i < triangles; ++i)
                mesh.FaceMaterialIndices[i] = 0;
        }
        // Checked once for all triangles, because the code below uses these values directly as
        // indices into the mesh's buffers.
        for (u32 i = 0; i < triangles; ++i)
            if (mesh.FaceMaterialIndices[i] >= mesh.Materials.size())
            {
                logX("Material index out of range in Mesh Material list in x file");
                return false;
            }

        // The mesh's own material numbers start at 0; adding this offset gives the buffer number
        // in the whole model. If two earlier meshes made 3 buffers, material 1 of this one is
        // buffer 4.
        const u32 bufferOffset = AnimatedMesh->getMeshBufferCount();
        // Weights name their buffer in 16 bits.
        if (static_cast<u64>(bufferOffset) + mesh.Materials.size() > 65536u)
        {
            logX("More materials in x file than 16-bit buffer numbers reach");
            return false;
        }
        mesh.Buffers.reallocate(mesh.Materials.size());
        for (u32 i = 0; i < mesh.Materials.size(); ++i)
        {
            SSkinMeshBuffer* buffer = AnimatedMesh->createBuffer();
            buffer->Material = mesh.Materials[i];
            mesh.Buffers.push_back(buffer);
            // An unskinned mesh inside a frame is tied to that frame's joint as a whole, buffer by
            // buffer. The index is that of the buffer just created, the last in the list.
            if (!mesh.HasSkinning && mesh.AttachedJointID != -1 &&
                static_cast<u32>(mesh.AttachedJointID) < joints.size())
                joints[static_cast<u32>(mesh.AttachedJointID)]->AttachedMeshes.push_back(
                    AnimatedMesh->getMeshBuffers().size() - 1);
        }

        if (!mesh.HasVertexColors)
            for (u32 i = 0; i < triangles; ++i)
            {
                const video::SColor colour = mesh.Buffers[mesh.FaceMaterialIndices[i]]->Material.getDiffuseColor();
                for (u32 c = 0; c < 3; ++c)
                    mesh.Vertices[mesh.Indices[3 * i + c]].Color = colour;
            }

        // Each vertex goes to the buffer of the first triangle using it; a
        // triangle of another material gets a copy.
        core::array<s32> marks;
        // marks[v] is the material, and so the buffer, that vertex v belongs to, or -1 while no
        // triangle has used it.
        marks.set_used(mesh.Vertices.size());
        if (marks.size() != mesh.Vertices.size())
            return false;
        for (u32 v = 0; v < marks.size(); ++v)
            marks[v] = -1;
        bool warned = false;
        for (u32 i = 0; i < triangles; ++i)
        {
            const s32 material = static_cast<s32>(mesh.FaceMaterialIndices[i]);
            for (u32 c = 0; c < 3; ++c)
            {
                u32 v = mesh.Indices[3 * i + c];
                // Say triangle 0 has material 0 and triangle 1 material 1, and both use vertex 5
                // of 8. Vertex 5 is marked 0 first; triangle 1 then gets a copy as vertex 8,
                // marked 1, and its index is changed to 8. The original keeps its mark, so each
                // further corner of another material makes its own copy. Weights go on naming
                // vertex 5, so the copy has none, hence the warning.
                if (marks[v] != -1 && marks[v] != material)
                {
                    if (!warned)
                    {
                        os::Printer::log("X loader", "Duplicated vertex, animation might be corrupted.", ELL_WARNING);
                        warned = true;
                    }
                    // Copied to a local first, because push_back can move the storage a reference
                    // into the array would point at.
                    const video::S3DVertex copy = mesh.Vertices[v];
                    mesh.Vertices.push_back(copy);
                    marks.push_back(-1);
                    v = mesh.Vertices.size() - 1;
                    mesh.Indices[3 * i + c] = v;
                }
                marks[v] = material;
            }
        }

        // positions[v] is where vertex v ends up inside its buffer. With marks 0, 1, 0, 1 the
        // positions are 0, 0, 1, 1.
        core::array<u32> positions;
        positions.set_used(mesh.Vertices.size());
        if (positions.size() != mesh.Vertices.size())
            return false;
        for (u32 v = 0; v < positions.size(); ++v)
            positions[v] = 0;
        if (triangles)
        {
            core::array<u32> counts;
            counts.set_used(mesh.Buffers.size());
            for (u32 b = 0; b < counts.size(); ++b)
                counts[b] = 0;
            for (u32 v = 0; v < marks.size(); ++v)
                if (marks[v] != -1)
                    ++counts[static_cast<u32>(marks[v])];
            for (u32 b = 0; b < counts.size(); ++b)
            {
                // Holds each buffer to what 16-bit indices can address, which is what lets the
                // cast to u16 further down keep the full value.
                if (counts[b] > kMaxBufferVertices)
                {
                    logX("More vertices in one buffer of x file than 16-bit indices reach");
                    return false;
                }
                mesh.Buffers[b]->Vertices_Standard.reallocate(counts[b]);
                // Back to zero, because the same array counts the triangles of each buffer below.
                counts[b] = 0;
            }
            // Vertices no triangle uses keep the mark -1 and are left out of the buffers.
            for (u32 v = 0; v < marks.size(); ++v)
                if (marks[v] != -1)
                {
                    SSkinMeshBuffer* buffer = mesh.Buffers[static_cast<u32>(marks[v])];
                    positions[v] = buffer->Vertices_Standard.size();
                    buffer->Vertices_Standard.push_back(mesh.Vertices[v]);
                }
            for (u32 i = 0; i < triangles; ++i)
                ++counts[mesh.FaceMaterialIndices[i]];
            for (u32 b = 0; b < counts.size(); ++b)
                mesh.Buffers[b]->Indices.reallocate(counts[b] * 3);
            for (u32 i = 0; i < triangles; ++i)
            {
                SSkinMeshBuffer* buffer = mesh.Buffers[mesh.FaceMaterialIndices[i]];
                for (u32 c = 0; c < 3; ++c)
                    buffer->Indices.push_back(static_cast<u16>(positions[mesh.Indices[3 * i + c]]));
            }
        }

        // Translates each weight of this mesh from the file's vertex number to a buffer and a
        // position in it. It must come after the vertices are placed, since marks and positions
        // are final only then.
        for (u32 j = 0; j < mesh.WeightJoint.size(); ++j)
        {
            ISkinnedMesh::SVertexWeight& weight = joints[mesh.WeightJoint[j]]->Weights[mesh.WeightNum[j]];
            u32 v = weight.vertex_id;
            if (v >= mesh.Vertices.size())
            {
                logX("X loader: Weight id out of range");
                // A weight naming no vertex is kept, because other weights are found by their
                // index in the same array, but its strength of 0 gives it no effect. The next test
                // still runs for vertex 0, which may itself be in no buffer or not exist.
                v = 0;
                weight.strength = 0;
            }
            if (v >= marks.size() || marks[v] == -1)
            {
                // A vertex in no buffer: nothing for the weight to move.
                weight.strength = 0;
                weight.vertex_id = 0;
                weight.buffer_id = static_cast<u16>(bufferOffset);
                continue;
            }
            weight.vertex_id = positions[v];
            // Fits in 16 bits because the offset plus the number of materials was checked above.
            weight.buffer_id = static_cast<u16>(static_cast<u32>(marks[v]) + bufferOffset);
        }
    }
    return true;
}

} // namespace scene
} // namespace duz
