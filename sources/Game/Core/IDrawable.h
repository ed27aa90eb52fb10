// An object drawn by the application: in the 3D pass (draw) or in the 2D
// pass (draw2d), the HUD list ordered by drawing layer.
#pragma once

class IDrawable
{
public:
    virtual ~IDrawable() {}
    virtual void draw() const = 0;
    virtual void draw2d() const = 0;
    virtual int getDrawingLayer() const = 0;

    //! Lower layers first; a strict order, so a stable sort keeps equal
    //! layers in registration order.
    static bool comp(const IDrawable* a, const IDrawable* b) { return a->getDrawingLayer() < b->getDrawingLayer(); }
};
