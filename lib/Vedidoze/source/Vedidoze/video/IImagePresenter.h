// Something that can show a software-rendered image in a window: the device
// offers it to drivers that draw into images instead of through the GL.
#pragma once

#include "core/rect.h"

namespace duz
{
namespace video
{
class IImage;

class IImagePresenter
{
public:
    virtual ~IImagePresenter() {}

    //! Shows the image (or the part of it inside sourceRect) in the window
    //! named by windowId; true when it was shown.
    virtual bool present(IImage* image, void* windowId = nullptr, core::rect<s32>* sourceRect = nullptr) = 0;
};

} // namespace video
} // namespace duz
