// Reads DirectX models (".x"), text or binary with 32- or 64-bit floats, into
// a skinned mesh: frames become joints, meshes become one buffer per
// material, skin weights and animation keys go to the joints. The whole file
// is held in memory; every reading operation hides the encoding, and every
// count, length and index read from the file is held against the bytes left
// or the table it names before it is used.
#pragma once

#include "core/array.h"
#include "core/CMatrix4.h"
#include "core/string.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/IMeshLoader.h"
#include "scene/ISkinnedMesh.h"
#include "video/S3DVertex.h"
#include "video/SColor.h"
#include "video/SMaterial.h"

#include <string>
#include <unordered_map>

namespace duz
{
namespace io
{
class IFileSystem;
class IReadFile;
}
namespace video
{
class ITexture;
}
namespace scene
{

class CSkinnedMesh;
class ISceneManager;
struct SSkinMeshBuffer;

class CXMeshFileLoader : public IMeshLoader
{
public:
    CXMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~CXMeshFileLoader() override;

    //! Names ending in ".x" (case-sensitive).
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    struct SXTemplateMaterial
    {
        core::stringc Name;
        video::SMaterial Material;
    };

    struct SXMesh
    {
        //! Per face of the file: the indices its triangles take.
        core::array<u32> IndexCountPerFace;
        core::array<SSkinMeshBuffer*> Buffers;
        core::array<video::S3DVertex> Vertices;
        //! Three per triangle, into Vertices.
        core::array<u32> Indices;
        //! One per triangle, into Materials.
        core::array<u32> FaceMaterialIndices;
        core::array<video::SMaterial> Materials;
        s32 AttachedJointID = -1;
        bool HasSkinning = false;
        bool HasVertexColors = false;
        //! Per weight read: its joint in all joints, and its place there.
        core::array<u32> WeightJoint;
        core::array<u32> WeightNum;
    };

    //! Frames nested deeper than this refuse the file.
    static constexpr u32 kMaxFrameDepth = 256;
    //! The latest key time a file may give: the mesh counts its frames in
    //! 32 bits from the last key's time, held as a float, and a time past
    //! this one rounds to a float that no 32-bit count holds.
    static constexpr u32 kMaxKeyTime = 2147483647u;
    //! Vertices one 16-bit buffer addresses.
    static constexpr u32 kMaxBufferVertices = 65536;
    //! Files are held whole in memory; larger ones are refused.
    static constexpr s64 kMaxFileSize = 0x20000000;

protected:
    // The reader: the current load's bytes and position.
    bool readFileIntoMemory(io::IReadFile* file);
    core::stringc getNextToken();
    bool getNextTokenAsString(core::stringc& out);
    u32 readInt();
    f32 readFloat();
    bool readVector2(core::vector2df& vec);
    bool readVector3(core::vector3df& vec);
    bool readMatrix(core::matrix4& mat);
    bool readRGBA(video::SColor& color);
    bool readRGB(video::SColor& color);
    bool readHeadOfDataObject(core::stringc* outname = nullptr);
    bool checkForClosingBrace();
    bool checkForOneFollowingSemicolons();
    bool checkForTwoFollowingSemicolons();
    bool parseUnknownDataObject();
    bool parseDataObjectTemplate();
    void findNextNoneWhiteSpace();
    void findNextNoneWhiteSpaceNumber();
    void readUntilEndOfLine();
    u16 readBinWord();
    u32 readBinDWord();
    core::stringc stripPathFromString(const core::stringc& path, bool directory) const;
    //! Whether count numbers of perItem each can still be in the data (text:
    //! a character and a separator each; binary: their bytes in a list).
    bool canHoldNumbers(u64 count, u64 perItem = 1) const;
    //! Frees the data and zeroes the reader's fields.
    void clearReader();
    bool isBinary() const { return BinaryFormat; }
    bool readFailed() const { return ReadFailed; }

    // The loader.
    bool load(io::IReadFile* file);
    bool parseFile();
    bool parseDataObject();
    bool parseDataObjectFrame(ISkinnedMesh::SJoint* parent);
    bool parseDataObjectTransformationMatrix(core::matrix4& mat);
    bool parseDataObjectMesh(SXMesh& mesh);
    bool parseDataObjectMeshNormals(SXMesh& mesh);
    bool parseDataObjectMeshTextureCoords(SXMesh& mesh);
    bool parseDataObjectMeshVertexColors(SXMesh& mesh);
    bool parseDataObjectMeshMaterialList(SXMesh& mesh);
    bool parseDataObjectSkinMeshHeader(SXMesh& mesh);
    bool parseDataObjectSkinWeights(SXMesh& mesh);
    bool parseDataObjectMaterial(video::SMaterial& material);
    bool parseDataObjectTextureFilename(core::stringc& texturename);
    bool parseDataObjectAnimationSet();
    bool parseDataObjectAnimation();
    bool parseDataObjectAnimationKey(ISkinnedMesh::SJoint* joint);

private:
    // Turns the meshes read into buffers and weights.
    bool buildBuffers();
    video::ITexture* lookupTexture(const core::stringc& name);
    // The first joint of that name, or a new root joint; index gets its
    // place in all joints.
    ISkinnedMesh::SJoint* findOrCreateJoint(const core::stringc& name, u32& index);
    // A binary read that would run past the data: logged once, and the
    // load fails.
    void failRead();
    // Starts the next run of binary numbers (an integer or float list, or a
    // single number); false at the end of the data.
    bool startBinaryNumbers(u16 listToken, u32 size);
    // The buffers made; frees the meshes and template materials.
    void clearMeshes();

    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
    CSkinnedMesh* AnimatedMesh = nullptr;

    bool BinaryFormat = false;
    u32 BinaryNumCount = 0;
    c8* Buffer = nullptr;
    const c8* P = nullptr;
    const c8* End = nullptr;
    s8 FloatSize = 0;
    core::stringc FilePath;
    bool ReadFailed = false;
    bool EndReached = false;

    core::array<SXMesh*> Meshes;
    core::array<SXTemplateMaterial> TemplateMaterials;
    //! The first template material of each name, and the first joint of
    //! each name (its place in all joints): a file of thousands of frames
    //! or references finds each in one step rather than a search of all.
    std::unordered_map<std::string, u32> TemplateMaterialByName;
    std::unordered_map<std::string, u32> JointByName;
    //! The joints of the frames being read, outermost first.
    core::array<ISkinnedMesh::SJoint*> FrameChain;
};

} // namespace scene
} // namespace duz
