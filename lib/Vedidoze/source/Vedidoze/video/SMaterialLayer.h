// One texture layer of a material: a texture, referenced while stored, and an
// optional texture matrix owned by the layer (null means identity).
#pragma once

#include "core/CMatrix4.h"
#include "core/DuzAlloc.h"
#include "video/ITexture.h"

namespace duz
{
namespace video
{

class SMaterialLayer
{
public:
    SMaterialLayer() = default;

    SMaterialLayer(const SMaterialLayer& other) { *this = other; }

    // The matrix goes first, then the texture reference.
    ~SMaterialLayer()
    {
        delete TextureMatrix;
        TextureMatrix = nullptr;
        if (Texture)
            Texture->drop();
        Texture = nullptr;
    }

    // Takes a reference on the other's texture before dropping its own, so that
    // assigning a layer to itself keeps the reference count. The matrix is copied
    // (allocated when needed, freed when the other has none).
    SMaterialLayer& operator=(const SMaterialLayer& other)
    {
        setTexture(other.Texture);
        if (other.TextureMatrix)
        {
            if (!TextureMatrix)
                TextureMatrix = DUZ_NEW core::matrix4(*other.TextureMatrix);
            else if (TextureMatrix != other.TextureMatrix)
                *TextureMatrix = *other.TextureMatrix;
        }
        else
        {
            delete TextureMatrix;
            TextureMatrix = nullptr;
        }
        return *this;
    }

    ITexture* getTexture() const { return Texture; }

    // Stores texture with a reference of its own and drops the old one.
    void setTexture(ITexture* texture)
    {
        if (texture)
            texture->grab();
        if (Texture)
            Texture->drop();
        Texture = texture;
    }

    // The layer's matrix, or null when it has none (identity).
    const core::matrix4* getTextureMatrixPointer() const { return TextureMatrix; }

    // The layer's matrix, made (as the identity) on first use; null only when
    // the heap is exhausted.
    core::matrix4* getOrCreateTextureMatrix()
    {
        if (!TextureMatrix)
            TextureMatrix = DUZ_NEW core::matrix4(core::matrix4::EM4CONST_IDENTITY);
        return TextureMatrix;
    }

    // Frees the matrix: the layer goes back to the identity.
    void clearTextureMatrix()
    {
        delete TextureMatrix;
        TextureMatrix = nullptr;
    }

private:
    friend struct SMaterialLayoutCheck;

    ITexture* Texture = nullptr;
    core::matrix4* TextureMatrix = nullptr;
};

} // namespace video
} // namespace duz
