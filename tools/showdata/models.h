// Low-poly models for the clips. Every model faces +x, has +y up and stands on y = 0 with its
// centre above the origin; lengths are in metres.
#pragma once

#include "render3d.h"

struct CarLook {
    Rgb body = Hex(0xB01818);
    Rgb stripe = Hex(0xF0F0F0);
    bool stripes = false;
    bool estate = false;     // long roof down to the tail
    bool spoiler = false;    // stock-car wing on the boot
    bool roofLamps = false;  // rally lamp pod
    float length = 4.4f;
    float width = 1.76f;
};

Mesh CarModel(const CarLook& look);
// The body alone, its nose pushed in by `crush` metres (a crashed front).
Mesh CrushedCarModel(const CarLook& look, float crush);
Mesh JetModel(const Rgb& camouflage, const Rgb& belly);
Mesh SpeedboatModel(const Rgb& hull, const Rgb& stripe);
// A row of concrete blocks `length` long across z, painted in warning stripes.
Mesh BarrierModel(float length);
Mesh ConcreteBlock(const Rgb& paint);
// A take-off ramp rising along +x to `height`.
Mesh RampModel(float length, float width, float height, const Rgb& colour);
Mesh TyreStackModel();
Mesh BoxTruckModel(const Rgb& cab, const Rgb& box);
Mesh PineTreeModel(float height);
Mesh MotorbikeModel(const Rgb& tank);
